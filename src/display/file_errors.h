// What the library's loaders and savers record of their last failure, which a program
// reads with file_error() (tarvelix/tarvelix.h).
#pragma once

namespace tarvelix {

// Forgets the last failure: every loader and saver calls this first.
void clear_file_error();
// Records why the loader or saver under way failed: a fixed text "ROUTINE: what failed".
void set_file_error(const char* text);

}  // namespace tarvelix
