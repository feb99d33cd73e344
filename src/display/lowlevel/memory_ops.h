// The low-level module's byte fill and byte copy, both in 4-byte groups followed by up
// to three single bytes, ascending.
#pragma once

#include <cstdint>

namespace tarvelix {

// count bytes of value from destination on.
void fillmem(std::uint8_t* destination, std::uint32_t count, std::uint8_t value);

// count bytes from source to destination, in ascending address order: count / 4 groups
// of 4 bytes, each read whole before it is written, then count mod 4 single bytes.
void copymem(std::uint32_t count, const std::uint8_t* source, std::uint8_t* destination);

}  // namespace tarvelix
