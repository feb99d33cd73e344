// Filled bars, horizontal spans and the byte store of the low-level module (see bars.h).
#include "display/lowlevel/bars.h"

#include <cstring>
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
    // Limits set by hand can put the corner past the buffer: nothing to draw there.
    const std::uint64_t first =
        buffer_offset(static_cast<std::uint32_t>(x1), static_cast<std::uint32_t>(y1));
    if (bytes_in_buffer(first, 1) == 0) return;

    blockaddr = drawbuf + first;
    blockw = static_cast<std::uint16_t>(width);
    blockh = static_cast<std::uint16_t>(height);
    rowdwords = static_cast<std::uint16_t>(width / kGroupBytes);
    tailbytes = static_cast<std::uint16_t>(width % kGroupBytes);
    bufskip = scanline - static_cast<std::uint32_t>(width);

    // A bar as wide as the rows covers one run of bytes: one fill of it writes the same
    // bytes as a fill per row, without the cost of a call per row.
    // Each fill is cut where the buffer ends, which only limits set by hand reach.
    if (bufskip == 0) {
        fillmem(blockaddr,
                bytes_in_buffer(
                    first, static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height)),
                colour);
        return;
    }
    // The common case, checked once for all rows: the last row ends inside the buffer, so
    // that each row is one plain fill.
    const std::uint64_t end =
        first + std::uint64_t{scanline} * static_cast<std::uint32_t>(height - 1) + blockw;
    if (end <= static_cast<std::uint64_t>(kBufferSize)) {
        std::uint8_t* row = blockaddr;
        const std::uint32_t row_length = scanline;
        const std::size_t row_bytes = blockw;
        for (int n = 0; n < height; ++n, row += row_length) std::memset(row, colour, row_bytes);
        return;
    }
    for (int n = 0; n < height; ++n) {
        const std::uint64_t row = first + std::uint64_t{scanline} * static_cast<std::uint32_t>(n);
        const std::uint32_t count = bytes_in_buffer(row, blockw);
        if (count == 0) return;
        fillmem(drawbuf + row, count, colour);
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
    // Cut where the buffer ends, which only limits set by hand reach.
    const std::uint64_t first =
        buffer_offset(static_cast<std::uint32_t>(xa), static_cast<std::uint32_t>(y));
    const std::uint32_t width = bytes_in_buffer(first, static_cast<std::uint32_t>(xb - xa + 1));
    if (width == 0) return;
    rowdwords = static_cast<std::uint16_t>(width / kGroupBytes);
    tailbytes = static_cast<std::uint16_t>(width % kGroupBytes);
    fillmem(drawbuf + first, width, colour);
}

void MEMB(std::uint8_t* address, std::uint8_t value) {
    *address = value;
}

}  // namespace tarvelix
