// The low-level module's calls to the video BIOS colour registers.
#pragma once

#include <cstdint>

// All 256 colour registers into buffer (768 bytes, red, green, blue each, 0 to 63).
void getpal(std::uint8_t* buffer);
// All 256 colour registers from a 768-byte table.
void _setpal(const std::uint8_t* table);
// The one register index from a 3-byte entry (red, green, blue).
void _setcolor(std::uint8_t index, const std::uint8_t* entry);
