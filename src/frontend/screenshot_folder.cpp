// The screenshots' folder (see screenshot_folder.h).
#include "frontend/screenshot_folder.h"

#include <sys/stat.h>
#include <unistd.h>

namespace frontend {
namespace {

bool writable_folder(const char* path) {
    // run_tarvelix changes into the data folder before a screenshot is taken, so a relative path
    // would point somewhere else by then.
    if (path == nullptr || path[0] != '/') return false;
    struct stat status {};
    // Creating a file in a folder takes both write and search permission.
    return stat(path, &status) == 0 && S_ISDIR(status.st_mode) && access(path, W_OK | X_OK) == 0;
}

}  // namespace

std::string screenshot_folder(const std::string& started_in, const char* pictures_dir,
                              const char* home) {
    for (const char* folder : {started_in.c_str(), pictures_dir, home}) {
        if (writable_folder(folder)) return folder;
    }
    return started_in;
}

}  // namespace frontend
