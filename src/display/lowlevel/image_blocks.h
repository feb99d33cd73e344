// The low-level module's image block drawing (the captures _GETIMAGE and GETPART are
// public). An image block is a 16-bit little-endian width, a 16-bit little-endian height,
// then width x height pixels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tarvelix/tarvelix.h"

namespace tarvelix {

// Draws block with its top-left pixel at (x, y) when that pixel lies within 0..clipx,
// 0..clipy, cut at the right and bottom edges. block_bytes is the block's length, header
// included: only the rows it holds whole are drawn, nothing when it is shorter than the
// header, and the default trusts the header.
void _putimage(int x, int y, const std::uint8_t* block, std::size_t block_bytes = SIZE_MAX);

}  // namespace tarvelix
