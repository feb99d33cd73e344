// Filled bars, horizontal spans and the byte store of the low-level module (see bars.h).
#include "display/lowlevel/bars.h"

#include <utility>

#include "display/lowlevel/memory_ops.h"
#include "display/lowlevel/module_state.h"

namespace tarvelix {

namespace {

constexpr int kGroupBytes = 4;  // rows are written as 4-byte groups, then single bytes

}  // namespace

// Corners in any order, both included. A bar whose top-left corner lies off the screen is
// dropped whole; one that reaches past clipx or clipy is cut there. Written straight into
// drawbuf, rows scanline apart.
void bar(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::uint8_t colour) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    // Not cut on the left or at the top on purpose: a bar starting off the screen is
    // dropped whole, even where part of it would be visible.
    if (x1 > clipx || x1 < 0 || y1 > clipy || y1 < 0) return;
    int width = x2 - x1 + 1;
    int height = y2 - y1 + 1;
    if (x1 + width > clipx) width = clipx - x1 + 1;
    if (y1 + height > clipy) height = clipy - y1 + 1;

    blockaddr =
        drawbuf + static_cast<std::uint32_t>(y1) * scanline + static_cast<std::uint32_t>(x1);
    blockw = static_cast<std::uint16_t>(width);
    blockh = static_cast<std::uint16_t>(height);
    rowdwords = static_cast<std::uint16_t>(width / kGroupBytes);
    tailbytes = static_cast<std::uint16_t>(width % kGroupBytes);
    bufskip = scanline - static_cast<std::uint32_t>(width);

    // A bar as wide as the rows covers one run of bytes: one fill of it writes the same
    // bytes as a fill per row, without the cost of a call per row.
    if (bufskip == 0) {
        fillmem(blockaddr, static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height),
                colour);
        return;
    }
    std::uint8_t* row = blockaddr;
    for (int n = 0; n < height; ++n) {
        fillmem(row, blockw, colour);
        row += blockw + bufskip;
    }
}

// Ends in any order, both included; the right end is cut at clipx. A row outside 0..clipy
// or a left end past clipx draws nothing; a left end below 0 is cut at 0.
void HORLINE(std::int16_t xa, std::int16_t xb, std::int16_t y, std::uint8_t colour) {
    if (xa >= xb) std::swap(xa, xb);
    if (y < 0 || y > clipy) return;
    if (xa > clipx) return;
    if (xb > clipx) xb = clipx;
    if (xa < 0) xa = 0;
    if (xb < xa) return;  // the whole span lies left of column 0
    const int width = xb - xa + 1;
    rowdwords = static_cast<std::uint16_t>(width / kGroupBytes);
    tailbytes = static_cast<std::uint16_t>(width % kGroupBytes);
    fillmem(drawbuf + static_cast<std::uint32_t>(y) * scanline + static_cast<std::uint32_t>(xa),
            static_cast<std::uint32_t>(width), colour);
}

void MEMB(std::uint8_t* address, std::uint8_t value) {
    *address = value;
}

}  // namespace tarvelix
