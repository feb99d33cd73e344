// The data search of tarvelix (see data_folder.h).
#include "frontend/data_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "files/file_access.h"
#include "files/whole_files.h"

namespace frontend {
namespace {

struct DataFile {
    const char* name;
    bool opened_for_update;  // the game opens it for reading and writing
};

constexpr const char* kVariablePlace = "TARVELIX_DATA";

// Far above the largest data file (a 1024 x 768 title picture).
constexpr std::size_t kLargestDataFile = std::size_t{64} << 20;
// The folders above the per-user one that are missing are made private, as the XDG layout
// asks; the data folder itself and its files hold nothing private.
constexpr mode_t kBaseFolderMode = 0700;
constexpr mode_t kUserFolderMode = 0755;
constexpr mode_t kUserFileMode = 0644;

// What the game reads of each: the font's 224 glyphs of 9 bytes, a palette's 256 colours of
// three components, the title picture's width and height before its pixels.
constexpr std::size_t kFontBytes = 2016;
constexpr std::size_t kPaletteBytes = 768;
constexpr std::uint8_t kLargestComponent = 63;
constexpr std::size_t kImageHeaderBytes = 4;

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

// What keeps the game from opening a data file as it does; not_writable when the file is a
// readable plain file that only the opening for writing refuses.
struct FileCheck {
    std::string problem;  // empty when the game can open it
    bool not_writable = false;
};

std::string bytes_text(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

// What is wrong with the bytes of an open data file, by its kind: the font must hold all its
// glyphs, a palette its 256 colours of components 0 to 63, the title picture the pixels its
// width and height promise. Empty when nothing is. Bytes after what the game reads are
// allowed, as the game ignores them.
std::string content_problem(const DataFile& file, int handle) {
    const std::size_t size = files::length(handle);
    const std::string name = file.name;
    if (name == "fontcmca.dat") {
        if (size >= kFontBytes) return std::string();
        return name + " is " + bytes_text(size) + ", a font has " + bytes_text(kFontBytes);
    }
    if (name != "creator") {
        if (size < kPaletteBytes)
            return name + " is " + bytes_text(size) + ", a palette has " +
                   bytes_text(kPaletteBytes);
        std::uint8_t palette[kPaletteBytes];
        if (files::read(handle, palette, kPaletteBytes) != kPaletteBytes)
            return name + " cannot be read";
        for (std::size_t i = 0; i < kPaletteBytes; ++i) {
            if (palette[i] > kLargestComponent) {
                return name + " is not a palette: byte " + std::to_string(i) + " is " +
                       std::to_string(palette[i]) + ", components run 0 to 63";
            }
        }
        return std::string();
    }
    std::uint8_t header[kImageHeaderBytes];
    if (size < kImageHeaderBytes ||
        files::read(handle, header, kImageHeaderBytes) != kImageHeaderBytes)
        return name + " is " + bytes_text(size) + ", shorter than a picture's 4-byte header";
    const std::size_t width = header[0] | header[1] << 8, height = header[2] | header[3] << 8;
    const std::size_t wanted = kImageHeaderBytes + width * height;
    if (width == 0 || height == 0 || size < wanted) {
        return name + " is " + bytes_text(size) + ", its header promises a " +
               std::to_string(width) + " x " + std::to_string(height) + " picture in " +
               bytes_text(wanted);
    }
    return std::string();
}

FileCheck check_file(const std::string& folder, const DataFile& file) {
    const std::string path = folder + "/" + file.name;
    const int handle = file.opened_for_update ? files::open_for_update(path.c_str())
                                              : files::open_for_reading(path.c_str());
    if (handle >= 0) {
        struct stat status;
        const bool plain_file = fstat(handle, &status) == 0 && S_ISREG(status.st_mode);
        const std::string problem =
            plain_file ? content_problem(file, handle) : std::string(file.name) + " is not a file";
        files::close(handle);
        return {problem};
    }
    const int reason = errno;
    // The library's open refuses what is not an ordinary file (a directory, a FIFO).
    struct stat status;
    if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
        return {std::string(file.name) + " is not a file"};
    if (reason == ENOENT) return {std::string(file.name) + " missing"};
    if (reason == EISDIR) return {std::string(file.name) + " is not a file"};
    if (file.opened_for_update && (reason == EACCES || reason == EROFS) &&
        access(path.c_str(), R_OK) == 0) {
        return {std::string(file.name) + " not writable (the game opens it for writing)", true};
    }
    return {std::string(file.name) + ": " + std::strerror(reason)};
}

std::string joined(const std::vector<std::string>& texts) {
    std::string all;
    for (const std::string& text : texts) all += (all.empty() ? "" : ", ") + text;
    return all;
}

bool is_folder(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Why the folder TARVELIX_DATA names is passed over, for a note: the user asked for it.
std::string unusable_variable(const std::string& folder, const std::vector<std::string>& problems) {
    struct stat status;
    const std::string start = "TARVELIX_DATA names " + folder + ", which ";
    if (stat(folder.c_str(), &status) != 0) return start + "does not exist: not used";
    if (!S_ISDIR(status.st_mode)) return start + "is not a folder: not used";
    return start + "is not used: " + joined(problems);
}

// Removes the folders made, the deepest first.
void remove_folders(const std::vector<std::string>& made) {
    for (auto folder = made.rbegin(); folder != made.rend(); ++folder) rmdir(folder->c_str());
}

// Makes folder and each missing folder above it, adding to made those it makes; on failure
// those are removed again.
bool make_folders(const std::string& folder, std::vector<std::string>* made, std::string* error) {
    for (std::size_t end = 1; end <= folder.size(); ++end) {
        if (end < folder.size() && folder[end] != '/') continue;
        const std::string step = folder.substr(0, end);
        if (is_folder(step)) continue;
        const mode_t mode = end == folder.size() ? kUserFolderMode : kBaseFolderMode;
        if (mkdir(step.c_str(), mode) == 0) {
            made->push_back(step);
        } else if (!(errno == EEXIST && is_folder(step))) {
            if (errno == EEXIST) errno = ENOTDIR;
            *error = "cannot make the data folder " + folder + ": " + std::strerror(errno);
            remove_folders(*made);
            made->clear();
            return false;
        }
    }
    return true;
}

bool write_all(int handle, const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(handle, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            if (wrote == 0) errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

// Writes bytes, with the installed file's modification time, into a new file under a
// temporary name in the folder open as folder_handle. False, with the errno in reason, when
// it cannot be written whole; nothing is left then. Creating it exclusively never follows a
// link.
bool write_temporary(int folder_handle, const char* name, const std::vector<std::uint8_t>& bytes,
                     const timespec& modified, std::string* temporary, int* reason) {
    static unsigned attempt = 0;
    int handle = -1;
    while (handle < 0) {
        *temporary = "." + std::string(name) + "." + std::to_string(getpid()) + "." +
                     std::to_string(attempt++);
        handle = openat(folder_handle, temporary->c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kUserFileMode);
        if (handle < 0 && errno != EEXIST) {
            *reason = errno;
            return false;
        }
    }
    const timespec times[2] = {{0, UTIME_OMIT}, modified};
    bool written = write_all(handle, bytes) && fsync(handle) == 0 && futimens(handle, times) == 0;
    *reason = errno;
    if (close(handle) != 0 && written) {
        *reason = errno;
        written = false;
    }
    if (!written) unlinkat(folder_handle, temporary->c_str(), 0);
    return written;
}

// Copies installed's file name into the folder open as folder_handle, renamed into place
// once whole: a link left at that name is replaced, never written through.
bool copy_data_file(const std::string& installed, int folder_handle, const std::string& user,
                    const char* name, std::string* error) {
    const std::string source = installed + "/" + name;
    std::vector<std::uint8_t> bytes;
    if (!files::read_whole_file(source, kLargestDataFile, &bytes, error)) return false;
    struct stat status;
    if (stat(source.c_str(), &status) != 0) status.st_mtim = {0, UTIME_NOW};
    std::string temporary;
    int reason = 0;
    if (write_temporary(folder_handle, name, bytes, status.st_mtim, &temporary, &reason)) {
        if (renameat(folder_handle, temporary.c_str(), folder_handle, name) == 0) return true;
        reason = errno;
        unlinkat(folder_handle, temporary.c_str(), 0);
    }
    *error = "cannot copy " + source + " into " + user + ": " + std::strerror(reason);
    return false;
}

// Copies into user the data files it lacks; on failure removes again those it added.
bool add_missing_files(const std::string& installed, const std::string& user, std::string* error) {
    const int folder_handle = open(user.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_handle < 0) {
        *error = "cannot open the data folder " + user + ": " + std::strerror(errno);
        return false;
    }
    std::vector<const char*> added;
    bool copied = true;
    for (const DataFile& file : kDataFiles) {
        struct stat status;
        // A file the user holds, or one a link there leads to, is kept.
        if (fstatat(folder_handle, file.name, &status, 0) == 0) continue;
        if (errno != ENOENT) {
            *error = user + "/" + file.name + ": " + std::strerror(errno);
            copied = false;
            break;
        }
        copied = copy_data_file(installed, folder_handle, user, file.name, error);
        if (!copied) break;
        added.push_back(file.name);
    }
    if (!copied) {
        for (const char* name : added) unlinkat(folder_handle, name, 0);
    }
    close(folder_handle);
    return copied;
}

bool same_bytes(const std::string& first, const std::string& second) {
    std::vector<std::uint8_t> a, b;
    std::string ignored;
    return files::read_whole_file(first, kLargestDataFile, &a, &ignored) &&
           files::read_whole_file(second, kLargestDataFile, &b, &ignored) && a == b;
}

bool later(const timespec& a, const timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// Whether an installed file is newer than the user's copy of it and differs from it.
bool installed_files_newer(const std::string& installed, const std::string& user) {
    for (const DataFile& file : kDataFiles) {
        const std::string source = installed + "/" + file.name;
        const std::string copy = user + "/" + file.name;
        struct stat source_status, copy_status;
        if (stat(source.c_str(), &source_status) == 0 && stat(copy.c_str(), &copy_status) == 0 &&
            later(source_status.st_mtim, copy_status.st_mtim) && !same_bytes(source, copy)) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::vector<DataPlace> data_places(const char* data_variable, const std::string& program_folder,
                                   const std::string& current_folder) {
    std::vector<DataPlace> places;
    if (data_variable != nullptr && data_variable[0] != '\0') {
        add_place(&places, data_variable, kVariablePlace);
    }
    if (!program_folder.empty()) {
        add_place(&places, program_folder, "beside the program");
        add_place(&places, program_folder + "/../data", "beside the program");
        add_place(&places, program_folder + "/../share/tarvelix", "beside the program");
    }
    add_place(&places, current_folder, "the current folder");
    return places;
}

std::vector<std::string> data_file_problems(const std::string& folder) {
    std::vector<std::string> problems;
    for (const DataFile& file : kDataFiles) {
        const FileCheck check = check_file(folder, file);
        if (!check.problem.empty()) problems.push_back(check.problem);
    }
    return problems;
}

bool readable_but_not_writable(const std::string& folder) {
    bool not_writable = false;
    for (const DataFile& file : kDataFiles) {
        const FileCheck check = check_file(folder, file);
        if (!check.problem.empty() && !check.not_writable) return false;
        not_writable = not_writable || check.not_writable;
    }
    return not_writable;
}

std::string user_data_folder(const char* xdg_data_home, const char* home) {
    if (xdg_data_home != nullptr && xdg_data_home[0] == '/') {
        return normal_form(std::string(xdg_data_home) + "/tarvelix");
    }
    if (home != nullptr && home[0] == '/') {
        return normal_form(std::string(home) + "/.local/share/tarvelix");
    }
    return std::string();
}

bool make_user_copy(const std::string& installed, const std::string& user, std::string* note,
                    std::string* error) {
    note->clear();
    std::vector<std::string> made;
    if (!make_folders(user, &made, error)) return false;
    if (!add_missing_files(installed, user, error)) {
        remove_folders(made);
        return false;
    }
    const std::vector<std::string> problems = data_file_problems(user);
    if (!problems.empty()) {
        *error = "the data files in " + user + " cannot be used (" + joined(problems) +
                 "): mend or remove that folder";
        return false;
    }
    if (installed_files_newer(installed, user)) {
        *note = "the data files in " + installed + " are newer than the copy in " + user +
                ", which is used as it is: remove that folder to take the newer ones";
    }
    return true;
}

bool find_data_folder(const std::vector<DataPlace>& places, const std::string& user_folder,
                      std::string* folder, std::string* note, std::string* report) {
    note->clear();
    std::string looked, passed_over;
    for (const DataPlace& place : places) {
        const std::vector<std::string> problems = data_file_problems(place.folder);
        if (problems.empty()) {
            *folder = place.folder;
            *note = passed_over;
            return true;
        }
        if (place.reason == kVariablePlace) passed_over = unusable_variable(place.folder, problems);
        if (readable_but_not_writable(place.folder)) {
            if (user_folder.empty()) {
                *report = "the data files in " + place.folder +
                          " cannot be opened for writing, and neither XDG_DATA_HOME nor HOME "
                          "names a folder to copy them into: set TARVELIX_DATA to a folder of "
                          "your own that holds them";
                return false;
            }
            if (!make_user_copy(place.folder, user_folder, note, report)) return false;
            *folder = user_folder;
            if (!passed_over.empty()) *note = passed_over + (note->empty() ? "" : "\n" + *note);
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
