// The display state's internals: the address of the off-screen picture for the routines that
// fill it through an address (Vesa itself and the mode set-up are public).
#pragma once

#include <cstdint>

#include "tarvelix/tarvelix.h"

namespace tarvelix {

// The address of Vesa.buffert.
std::uintptr_t getbufoffset();

}  // namespace tarvelix
