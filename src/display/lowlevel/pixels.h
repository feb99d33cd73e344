// The low-level single-pixel writers and reader. A position outside the current mode's
// picture is never written and reads as 0.
#pragma once

#include <cstdint>

// Writes (x, y) when 0 <= x <= clipx and 0 <= y <= clipy; the row length is scanline.
void _putpixel(int x, int y, std::uint8_t colour);

// Fixed row lengths of 640, 320 and 1024 bytes, whatever scanline holds.
void putpixel_640(int x, int y, std::uint8_t colour);
void putpixel_320(int x, int y, std::uint8_t colour);
void putpixel_1024(int x, int y, std::uint8_t colour);

// The colour at (x, y), row length scanline.
std::uint8_t getpixel(int x, int y);
