// Compressed full-screen images: the width and height as 16-bit little-endian numbers,
// the 768-byte palette, then runs of (colour, count 1 to 255) over the whole picture.
#pragma once

// Writes the picture of Vesa.buffert and the palette Vesa.rgb to filename, over an older
// file without shortening it. Nothing is written when it cannot be opened or created.
void save_mca_lfb(const char* filename);

// Reads such a file into Vesa.buffert, and its palette when Vesa.setpal is 1. A file of
// another picture size, or shorter than its 772-byte head, changes nothing; runs that end
// early leave the rest of the picture as it was.
void load_mca_lfb(const char* filename);
