// The display state: the one record Vesa with the mode in use, the off-screen frame
// buffer, the palette copy and the library's last error text, and the mode set-up.
#pragma once

#include <cstdint>

constexpr int kBufferSize = 1024 * 768;  // room for the picture of the largest mode
constexpr int kPaletteSize = 768;        // 256 entries of red, green, blue, 0 to 63 each
constexpr int kModeCount = 5;            // mode indices 0 to 4

struct vesainfo {
    int xmax;                           // largest column, width - 1 (set by a successful init)
    int ymax;                           // largest row, height - 1 (set by a successful init)
    int xsize;                          // width in pixels
    int ysize;                          // height in rows
    int bufsize;                        // xsize * ysize: the bytes of buffert that hold the picture
    std::uint8_t setpal;                // 1: loading a compressed screen also sets its palette
    std::uint8_t gramode;               // mode index 0 to 4
    std::uint8_t buffert[kBufferSize];  // the off-screen picture, rows without gaps
    std::uint8_t rgb[kPaletteSize];     // the palette as last set
    std::uint8_t loaded_rgb[kPaletteSize];  // a second palette area no routine uses
    const char* errormsg;                   // the library's last error text; null until init
};

// The display state; all zero when the program starts.
extern vesainfo Vesa;

// Sets mode index 0 (640 x 400), 1 (640 x 480), 2 (800 x 600), 3 (1024 x 768) or
// 4 (320 x 200). Returns 0 when the mode is set, 1 when it is not ("VESA INIT FAILED").
std::uint8_t init(std::uint8_t mode);

// The address of Vesa.buffert.
std::uintptr_t getbufoffset();
