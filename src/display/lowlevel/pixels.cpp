// Single pixels in the buffer at drawbuf.
#include "display/lowlevel/pixels.h"

#include "display/lowlevel/module_state.h"
#include "tarvelix/tarvelix.h"

namespace tarvelix {

namespace {

// The fixed-width writers make no clip test of their own; this one keeps them inside the
// picture: a column within the row, a row within the mode's rows, and a byte within the
// buffer (the row length times the rows of any mode fits; the last test only matters for
// a row length set by hand).
inline bool inside_picture(int x, int y, std::uint32_t row_length) {
    const auto column = static_cast<std::uint32_t>(x), row = static_cast<std::uint32_t>(y);
    return column < row_length && row < static_cast<std::uint32_t>(Vesa.ysize) &&
           static_cast<std::uint64_t>(row) * row_length + column < kBufferSize;
}

}  // namespace

void _putpixel(int x, int y, std::uint8_t colour) {
    if (x > clipx) return;
    if (y > clipy) return;
    if (x < 0) return;
    if (y < 0) return;
    // Only limits set by hand put a row past the buffer.
    const std::uint64_t offset =
        buffer_offset(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    if (offset >= static_cast<std::uint64_t>(kBufferSize)) return;
    drawbuf[offset] = colour;
}

void putpixel_640(int x, int y, std::uint8_t colour) {
    if (!inside_picture(x, y, 640)) return;
    drawbuf[(static_cast<std::uint32_t>(y) << 7) + (static_cast<std::uint32_t>(y) << 9) +
            static_cast<std::uint32_t>(x)] = colour;
}

void putpixel_320(int x, int y, std::uint8_t colour) {
    if (!inside_picture(x, y, 320)) return;
    drawbuf[(static_cast<std::uint32_t>(y) << 6) + (static_cast<std::uint32_t>(y) << 8) +
            static_cast<std::uint32_t>(x)] = colour;
}

void putpixel_1024(int x, int y, std::uint8_t colour) {
    if (!inside_picture(x, y, 1024)) return;
    drawbuf[(static_cast<std::uint32_t>(y) << 10) + static_cast<std::uint32_t>(x)] = colour;
}

// Row length scanline.
std::uint8_t getpixel(int x, int y) {
    if (!inside_picture(x, y, scanline)) return 0;
    return drawbuf[static_cast<std::uint32_t>(y) * scanline + static_cast<std::uint32_t>(x)];
}

}  // namespace tarvelix
