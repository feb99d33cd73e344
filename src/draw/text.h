// The font that the text routines draw with (loadtext, textloaded and the drawing are public):
// 224 records of 9 bytes for codes 32 to 255, a byte not drawn, then rows 0 to 7, bit 0 the
// leftmost pixel.
#pragma once

#include <cstdint>

namespace tarvelix {

constexpr int kFontBytes = 2016;

extern std::uint8_t t_buffert[kFontBytes];  // the font as read from the file

}  // namespace tarvelix
