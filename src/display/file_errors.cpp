// The last failure of a loader or saver. It is kept apart from Vesa.errormsg, which the game
// prints at exit and whose texts stay those the routines always stored.
#include "display/file_errors.h"

#include "tarvelix/tarvelix.h"

namespace tarvelix {

namespace {

const char* g_file_error = nullptr;

}  // namespace

void clear_file_error() {
    g_file_error = nullptr;
}

void set_file_error(const char* text) {
    g_file_error = text;
}

const char* file_error() {
    return g_file_error;
}

}  // namespace tarvelix
