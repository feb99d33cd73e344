// The --version option, answered the same way by every program: its name and the version of
// the build that made it.
#pragma once

#include <cstdio>
#include <cstring>

#include "tarvelix/version.h"

namespace programs {

// When the one argument is --version, prints "NAME VERSION" and returns true; the program
// then ends with status 0. Any other command line: false, nothing printed.
inline bool print_version_if_asked(int argc, char** argv, const char* name) {
    if (argc != 2 || std::strcmp(argv[1], "--version") != 0) return false;
    std::printf("%s %s\n", name, TARVELIX_VERSION);
    return true;
}

}  // namespace programs
