// The low-level single-pixel writers behind putpixel (getpixel, the reader, is public). A
// position outside the current mode's picture is never written.
#pragma once

#include <cstdint>

namespace tarvelix {

// Writes (x, y) when 0 <= x <= clipx and 0 <= y <= clipy and its byte lies in the
// buffer (which only limits set by hand can prevent); the row length is scanline.
void _putpixel(int x, int y, std::uint8_t colour);

// Fixed row lengths of 640, 320 and 1024 bytes, whatever scanline holds.
void putpixel_640(int x, int y, std::uint8_t colour);
void putpixel_320(int x, int y, std::uint8_t colour);
void putpixel_1024(int x, int y, std::uint8_t colour);

}  // namespace tarvelix
