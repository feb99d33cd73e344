// The installed data files for tarvelix-headless and tarvelix-demo (see installed_data.h).
#include "frontend/installed_data.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "frontend/data_folder.h"

namespace frontend {
namespace {

// The places of an installed game's data, in tarvelix's order: TARVELIX_DATA's folder,
// then share/tarvelix beside the program. The current folder and a build's data/ beside the
// program are left out, so that a program run from a build keeps playing in the folder it
// was started in.
std::vector<DataPlace> installed_places() {
    std::vector<DataPlace> places;
    const char* variable = std::getenv("TARVELIX_DATA");
    if (variable != nullptr && variable[0] != '\0') places.push_back({variable, "TARVELIX_DATA"});
    const std::string beside = program_folder();
    if (!beside.empty()) {
        const std::filesystem::path installed = std::filesystem::path(beside) / "../share/tarvelix";
        places.push_back({installed.lexically_normal().string(), "beside the program"});
    }
    return places;
}

bool is_one_of(const std::string& name, const std::vector<std::string>& names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The value of a file option seen from folder; N:FILE keeps its N.
std::string value_seen_from(const std::string& folder, const std::string& value, bool numbered) {
    if (!numbered) return seen_from(folder, value);
    const auto colon = value.find(':');
    if (colon == std::string::npos) return value;
    return value.substr(0, colon + 1) + seen_from(folder, value.substr(colon + 1));
}

}  // namespace

std::string enter_installed_data(const char* program) {
    std::error_code error;
    const std::string started_in = std::filesystem::current_path(error).string();
    if (error || data_file_problems(started_in).empty()) return std::string();
    const std::vector<DataPlace> places = installed_places();
    if (places.empty()) return std::string();
    std::string folder, note, report;
    if (!find_data_folder(places,
                          user_data_folder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")),
                          &folder, &note, &report)) {
        return std::string();
    }
    if (!note.empty()) std::fprintf(stderr, "%s: %s\n", program, note.c_str());
    if (chdir(folder.c_str()) != 0) {
        std::fprintf(stderr, "%s: %s: cannot change into the data folder: %s\n", program,
                     folder.c_str(), std::strerror(errno));
        return std::string();
    }
    return started_in;
}

std::string seen_from(const std::string& folder, const std::string& path) {
    if (path.empty() || path == "-" || path[0] == '/') return path;
    return (std::filesystem::path(folder) / path).string();
}

std::vector<std::string> files_seen_from(const std::string& folder, int argc,
                                         const char* const* argv,
                                         const std::vector<std::string>& file_options,
                                         const std::vector<std::string>& numbered_file_options) {
    std::vector<std::string> arguments(argv, argv + argc);
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // After "--" every argument is the game's or a file's own, not an option.
        if (argument == "--") break;
        if (argument.rfind("--", 0) != 0) continue;
        const auto equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const bool numbered = is_one_of(name, numbered_file_options);
        if (!numbered && !is_one_of(name, file_options)) continue;
        if (equals != std::string::npos) {
            arguments[i] =
                name + "=" + value_seen_from(folder, argument.substr(equals + 1), numbered);
        } else if (i + 1 < arguments.size()) {
            ++i;
            arguments[i] = value_seen_from(folder, arguments[i], numbered);
        }
    }
    return arguments;
}

}  // namespace frontend
