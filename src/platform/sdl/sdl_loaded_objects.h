// The shared objects in the process, for keeping those that SDL loads and would unload again:
// memory such a library keeps until the process ends could then no longer be told apart from
// the program's own by the leak checker, which names a leak by the library it came from.
#pragma once

#include <set>
#include <string>

namespace tarvelix::sdl_machine {

// The paths of the shared objects loaded into the process now.
std::set<std::string> loaded_objects();

// Keeps every shared object loaded since `before` was taken loaded until the process ends.
void keep_loaded_since(const std::set<std::string>& before);

}  // namespace tarvelix::sdl_machine

namespace sdl_machine = tarvelix::sdl_machine;
