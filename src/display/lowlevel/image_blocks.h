// The low-level module's image block routines: drawing a block clipped at the right and
// bottom edges, and capturing areas of the buffer. An image block is a 16-bit
// little-endian width, a 16-bit little-endian height, then width x height pixels.
#pragma once

#include <cstddef>
#include <cstdint>

// Draws block with its top-left pixel at (x, y) when that pixel lies within 0..clipx,
// 0..clipy, cut at the right and bottom edges. block_bytes is the block's length, header
// included: only the rows it holds whole are drawn, nothing when it is shorter than the
// header, and the default trusts the header.
void _putimage(int x, int y, const std::uint8_t* block, std::size_t block_bytes = SIZE_MAX);

// Captures the rectangle with corners (x1, y1) and (x2, y2), both included, in any order,
// cut at the right and bottom edges, into destination as an image block. A top-left
// corner off the screen gives the empty image (four zero bytes). destination_bytes is the
// room at destination: only the rows that fit whole are captured (the header says how
// many), nothing is written when even the header does not fit, and the default trusts the
// caller to have made room for the whole rectangle.
void _GETIMAGE(int x1, int y1, int x2, int y2, std::uint8_t* destination,
               std::size_t destination_bytes = SIZE_MAX);

// Copies the last - first + 1 bytes at offset first of the buffer to destination, byte i
// of the run to destination[i]; nothing when last < first. Of a run reaching outside the
// buffer (before offset 0 or past its kBufferSize bytes) only the part inside is copied,
// to its own place in the destination; the destination bytes of the rest are not written.
void GETPART(int first, int last, std::uint8_t* destination);
