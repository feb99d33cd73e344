// The low-level module's writes to the video BIOS colour registers (getpal, the read, is
// public).
#pragma once

#include <cstdint>

#include "tarvelix/tarvelix.h"

namespace tarvelix {

// All 256 colour registers from a 768-byte table.
void _setpal(const std::uint8_t* table);
// The one register index from a 3-byte entry (red, green, blue).
void _setcolor(std::uint8_t index, const std::uint8_t* entry);

}  // namespace tarvelix
