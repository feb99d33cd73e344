/*
 * Clears what one test could leave for the next: the headless machine, Vesa, low-level state,
 * allocation hook and file error.
 */
#include "support/headless_fixture.h"

#include <cstring>

#include "display/allocation.h"
#include "display/file_errors.h"
#include "support/start_state.h"
#include "tarvelix/headless.h"
#include "tarvelix/tarvelix.h"

using namespace tarvelix;

void reset_display_state() {
    tarvelix::headless::reset();
    std::memset(&Vesa, 0, sizeof Vesa);
    reset_low_level_state();
    allocation_hook = nullptr;
    clear_file_error();
}
