// The data search of tarvelix (see data_folder.h).
#include "frontend/data_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "files/file_access.h"

namespace frontend {
namespace {

struct DataFile {
    const char* name;
    bool opened_for_update;  // the game opens it for reading and writing
};

// Problems are reported in this order. The three files marked true must be writable as well as
// readable, or their folder is passed over.
constexpr DataFile kDataFiles[] = {
    {"fontcmca.dat", false},
    {"default.pal", true},
    {"creator.pal", true},
    {"creator", true},
};

// Without "." and ".." steps and without a trailing slash, so that one folder has one name.
std::string normal_form(const std::string& folder) {
    // The work is on the text alone, so symbolic links are not resolved and the folder need not
    // exist. A path such as /a/b/.. comes out as /a/ with its slash, which the loop then strips;
    // the size test keeps the root "/" whole.
    std::string normal = std::filesystem::path(folder).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return normal;
}

void add_place(std::vector<DataPlace>* places, const std::string& folder, const char* reason) {
    const std::string normal = normal_form(folder);
    for (const DataPlace& place : *places) {
        // The earlier place keeps its rank and its reason.
        if (place.folder == normal) return;
    }
    places->push_back({normal, reason});
}

// Returns an empty string when the file opens as the game opens it and is a regular file,
// otherwise a short text that starts with its name.
std::string problem_with(const std::string& folder, const DataFile& file) {
    const std::string path = folder + "/" + file.name;
    const int handle = file.opened_for_update ? files::open_for_update(path.c_str())
                                              : files::open_for_reading(path.c_str());
    if (handle >= 0) {
        struct stat status;
        const bool plain_file = fstat(handle, &status) == 0 && S_ISREG(status.st_mode);
        files::close(handle);
        return plain_file ? std::string() : std::string(file.name) + " is not a file";
    }
    // Saved at once, because the stat and access calls below can overwrite errno.
    const int reason = errno;
    // The library's open refuses what is not an ordinary file (a directory, a FIFO).
    struct stat status;
    if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
        return std::string(file.name) + " is not a file";
    if (reason == ENOENT) return std::string(file.name) + " missing";
    if (reason == EISDIR) return std::string(file.name) + " is not a file";
    // A refused open for update may also mean that the file cannot be read at all. Only when
    // access grants reading is writing named as the obstacle; otherwise the system's own error
    // text is used.
    if (file.opened_for_update && (reason == EACCES || reason == EROFS) &&
        access(path.c_str(), R_OK) == 0) {
        return std::string(file.name) + " not writable (the game opens it for writing)";
    }
    return std::string(file.name) + ": " + std::strerror(reason);
}

std::string joined(const std::vector<std::string>& texts) {
    std::string all;
    for (const std::string& text : texts) all += (all.empty() ? "" : ", ") + text;
    return all;
}

}  // namespace

std::vector<DataPlace> data_places(const char* data_variable, const std::string& program_folder,
                                   const std::string& current_folder) {
    std::vector<DataPlace> places;
    if (data_variable != nullptr && data_variable[0] != '\0') {
        add_place(&places, data_variable, "TARVELIX_DATA");
    }
    if (!program_folder.empty()) {
        add_place(&places, program_folder, "beside the program");
        // With the program in /opt/t/bin this becomes /opt/t/data once normalised.
        add_place(&places, program_folder + "/../data", "beside the program");
        add_place(&places, program_folder + "/../share/tarvelix", "beside the program");
    }
    add_place(&places, current_folder, "the current folder");
    return places;
}

std::vector<std::string> data_file_problems(const std::string& folder) {
    std::vector<std::string> problems;
    // Does not stop at the first problem, so the report can list everything a folder lacks.
    for (const DataFile& file : kDataFiles) {
        const std::string problem = problem_with(folder, file);
        if (!problem.empty()) problems.push_back(problem);
    }
    return problems;
}

// On success only folder is set, on failure only report; the notes gathered on places that failed
// earlier are dropped once one fits.
bool find_data_folder(const std::vector<DataPlace>& places, std::string* folder,
                      std::string* report) {
    std::string looked;
    for (const DataPlace& place : places) {
        const std::vector<std::string> problems = data_file_problems(place.folder);
        if (problems.empty()) {
            *folder = place.folder;
            return true;
        }
        looked += "  " + place.folder + " (" + place.reason + "): " + joined(problems) + "\n";
    }
    *report =
        "the data files fontcmca.dat, default.pal, creator.pal and creator were not found.\n"
        "Looked in:\n" +
        looked + "Set TARVELIX_DATA to the folder that holds them.\n";
    return false;
}

std::string program_folder() {
    // With an error_code, read_symlink reports failure here instead of throwing, and the caller
    // gets an empty string, for which data_places skips the program's places.
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::string();
    return program.parent_path().string();
}

}  // namespace frontend
