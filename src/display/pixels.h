// Single pixels and clearing of the off-screen picture.
#pragma once

#include <cstdint>

// Sets (x1, y1) to the low 8 bits of c through the writer of the mode in use. Positions
// outside the picture are ignored. With a mode index above 4 nothing is written and the
// error text is "PUTPIXEL CRITICAL ERROR".
void putpixel(int x1, int y1, int c);

// Fills the first Vesa.bufsize bytes of Vesa.buffert with col. The result means nothing.
int cls(std::uint8_t col);
