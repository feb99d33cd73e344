// The shared objects in the process (see sdl_loaded_objects.h).
#include "platform/sdl/sdl_loaded_objects.h"

#include <dlfcn.h>
#include <link.h>

namespace tarvelix::sdl_machine {

std::set<std::string> loaded_objects() {
    std::set<std::string> paths;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* found) {
            // The main program is listed with an empty name and is left out.
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') {
                static_cast<std::set<std::string>*>(found)->insert(info->dlpi_name);
            }
            // Any other value would end the walk early.
            return 0;
        },
        &paths);
    return paths;
}

void keep_loaded_since(const std::set<std::string>& before) {
    for (const std::string& path : loaded_objects()) {
        // RTLD_NOLOAD only finds an object still loaded; RTLD_NODELETE marks it so that SDL's own
        // dlclose no longer unloads it.
        if (before.count(path) == 0) dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    }
}

}  // namespace tarvelix::sdl_machine
