// The low-level module's own copy of the geometry, set once by the mode set-up, and the
// scratch values that its block routines share. The block routines (bar, HORLINE,
// _putimage, _GETIMAGE, GETPART) keep their working values here, so they must never run
// at the same time as one another.
#pragma once

#include <algorithm>
#include <cstdint>

#include "tarvelix/tarvelix.h"

namespace tarvelix {

extern std::uint8_t* drawbuf;   // the buffer every low-level routine draws into: Vesa.buffert
extern std::int16_t clipx;      // largest column a clipping routine touches
extern std::int16_t clipy;      // largest row a clipping routine touches
extern std::uint32_t scanline;  // bytes from one buffer row to the next: clipx + 1

extern std::uint8_t* blockaddr;  // buffer address of a bar's top-left pixel
extern std::uint16_t blockw;     // block width (for _putimage the image's full width)
extern std::uint16_t blockh;     // block height (for _putimage the image's full height)
extern std::uint16_t visw;       // image width left after clipping
extern std::uint16_t vish;       // image height left after clipping
extern std::uint32_t bufskip;    // buffer bytes from the end of a block row to the next
extern std::uint32_t imgskip;    // bytes at the end of each image row not drawn
extern std::uint16_t rowdwords;  // whole 4-byte groups in one row
extern std::uint16_t tailbytes;  // bytes after those groups: row width mod 4

// Stores buffer in drawbuf, then asks the video BIOS for the mode. 0 on success, 1 not.
std::uint8_t initvesa(std::uint16_t mode, std::uint8_t* buffer);

// clipx and clipy take the low 16 bits of the largest column and row; scanline the
// largest column + 1. Limits set by hand may describe rows past the buffer: every
// routine then leaves out the pixels whose bytes would lie past the kBufferSize bytes at
// drawbuf, and a capture the rows that do not lie wholly inside, so that nothing outside
// the buffer is ever written or read. The limits the mode set-up makes lie inside it.
void setmax(std::int32_t largest_column, std::int32_t largest_row);

// The buffer offset of (x, y) with rows scanline apart, in 64 bits (no wrap for any
// limits).
inline std::uint64_t buffer_offset(std::uint32_t x, std::uint32_t y) {
    return std::uint64_t{y} * scanline + x;
}

// How many of count bytes from buffer offset `offset` lie inside the buffer.
inline std::uint32_t bytes_in_buffer(std::uint64_t offset, std::uint32_t count) {
    if (offset >= static_cast<std::uint64_t>(kBufferSize)) return 0;
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(count, static_cast<std::uint64_t>(kBufferSize) - offset));
}

}  // namespace tarvelix
