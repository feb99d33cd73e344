// The palette: 256 colours of red, green and blue, 0 to 63 each, in the colour registers,
// with the copy Vesa.rgb kept in step.
#pragma once

#include <cstdint>

// Loads the first 768 bytes of a palette file into the registers and Vesa.rgb; entries a
// shorter file does not supply keep their colours. A file that cannot be opened for
// reading and writing: "LOAD_PAL FILEERROR", the palette unchanged.
void load_pal(const char* filename);

// Sets all 256 colours from the 768-byte table at address offset, then reads them back
// into Vesa.rgb.
void setpal(std::uintptr_t offset);

// Sets colour n to (r, g, b) and stores those values in Vesa.rgb.
void setcolor(std::uint8_t n, std::uint8_t r, std::uint8_t g, std::uint8_t b);

// Entries 0 to 188 become a grey ramp from (0, 0, 0) to (62, 63, 63), each raising one
// component of the one before; entries 189 to 255 keep their colours.
void graypal_191();
