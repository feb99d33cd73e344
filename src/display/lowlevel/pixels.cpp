// Single pixels in the buffer at drawbuf.
#include "display/lowlevel/pixels.h"

#include "display/display_state.h"
#include "display/lowlevel/module_state.h"

namespace {

// The fixed-width writers make no clip test of their own; this one keeps them inside the
// picture: a column within the row and a byte within the mode's picture.
inline bool inside_picture(int x, int y, std::uint32_t row_length) {
    return x >= 0 && y >= 0 && static_cast<std::uint32_t>(x) < row_length &&
           static_cast<std::uint64_t>(y) * row_length + static_cast<std::uint32_t>(x) <
               static_cast<std::uint64_t>(Vesa.bufsize);
}

}  // namespace

void _putpixel(int x, int y, std::uint8_t colour) {
    if (x > clipx) return;
    if (y > clipy) return;
    if (x < 0) return;
    if (y < 0) return;
    drawbuf[static_cast<std::uint32_t>(y) * scanline + static_cast<std::uint32_t>(x)] = colour;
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

std::uint8_t getpixel(int x, int y) {
    if (!inside_picture(x, y, scanline)) return 0;
    return drawbuf[static_cast<std::uint32_t>(y) * scanline + static_cast<std::uint32_t>(x)];
}
