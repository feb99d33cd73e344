// Bitmap text from an 8 x 8 font: 224 records of 9 bytes for codes 32 to 255, a byte not
// drawn, then rows 0 to 7, bit 0 the leftmost pixel.
#pragma once

#include <cstdint>

constexpr int kFontBytes = 2016;

extern std::uint8_t t_buffert[kFontBytes];  // the font as read from the file
extern std::uint8_t textloaded;             // 1 once a font file has been read

// Reads up to 2016 bytes of the font file name. 0 when it was opened, 1 when not.
std::uint8_t loadtext(const char* name);

// Draws the glyph of asci (32 to 255; lower codes draw nothing) with its cell's top-left
// corner at (x, y): the set bits in color, the rest left as it is.
void printchar(int x, int y, std::uint8_t asci, std::uint8_t color);

// Draws string from (sx, sy) on, 8 columns a character, up to the first code below 32,
// and at most Vesa.xsize / 8 + 1 characters. Nothing before a font is loaded.
void textxy(int sx, int sy, const char* string, std::uint8_t color);
