// The output rule (see outputs.h).
#include "files/outputs.h"

#include <sys/stat.h>

#include <csignal>
#include <cstdlib>

namespace tarvelix::files {
namespace {

// The folder part of path and its last name ("." for a name without a folder).
void split_name(const std::string& path, std::string* folder, std::string* name) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        *folder = ".";
        *name = path;
        return;
    }
    *folder = slash == 0 ? "/" : path.substr(0, slash);
    *name = path.substr(slash + 1);
}

// The folder's own absolute name, or "" when it cannot be told.
std::string real_folder(const std::string& folder) {
    char* resolved = ::realpath(folder.c_str(), nullptr);
    if (resolved == nullptr) return std::string();
    std::string real = resolved;
    std::free(resolved);
    return real;
}

// For names that do not exist yet: the same last name in the same folder.
bool same_place(const std::string& a, const std::string& b) {
    std::string folder_a, name_a, folder_b, name_b;
    split_name(a, &folder_a, &name_a);
    split_name(b, &folder_b, &name_b);
    if (name_a != name_b) return false;
    if (folder_a == folder_b) return true;
    const std::string real_a = real_folder(folder_a);
    return !real_a.empty() && real_a == real_folder(folder_b);
}

std::string described(const NamedFile& file) {
    return file.role + " " + file.path;
}

}  // namespace

bool same_file(const std::string& a, const std::string& b) {
    struct stat first, second;
    const bool a_exists = ::stat(a.c_str(), &first) == 0;
    const bool b_exists = ::stat(b.c_str(), &second) == 0;
    if (a_exists && b_exists) {
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino &&
               !S_ISCHR(first.st_mode);
    }
    return a_exists == b_exists && same_place(a, b);
}

std::string output_clash(const std::vector<NamedFile>& inputs,
                         const std::vector<NamedFile>& outputs) {
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const NamedFile& output = outputs[i];
        for (const NamedFile& input : inputs) {
            if (same_file(output.path, input.path)) {
                return described(output) + " is the same file as " + described(input) +
                       ", which it would overwrite";
            }
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (same_file(output.path, outputs[j].path))
                return described(output) + " is the same file as " + described(outputs[j]);
        }
    }
    return std::string();
}

void keep_running_past_file_size_limit() {
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace tarvelix::files
