// The low-level module's byte store (its bars and spans, bar and HORLINE, are public).
#pragma once

#include <cstdint>

#include "tarvelix/tarvelix.h"

namespace tarvelix {

// Stores value at address.
void MEMB(std::uint8_t* address, std::uint8_t value);

}  // namespace tarvelix
