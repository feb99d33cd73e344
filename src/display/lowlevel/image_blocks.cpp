// Drawing image blocks into drawbuf and capturing areas of it (see image_blocks.h). The
// working values live in the module's shared scratch variables.
#include "display/lowlevel/image_blocks.h"

#include <algorithm>
#include <cstring>

#include "display/lowlevel/memory_ops.h"
#include "display/lowlevel/module_state.h"
#include "tarvelix/tarvelix.h"

namespace tarvelix {

namespace {

constexpr std::size_t kHeaderBytes = 4;
constexpr std::uint32_t kGroupBytes = 4;

std::uint16_t read_u16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

void write_u16(std::uint8_t* bytes, std::uint16_t value) {
    bytes[0] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

// Rows of width pixels that a block of block_bytes holds whole, at most height.
std::uint16_t rows_held(std::size_t block_bytes, std::uint16_t width, std::uint16_t height) {
    if (width == 0) return height;
    const std::size_t rows = (block_bytes - kHeaderBytes) / width;
    return static_cast<std::uint16_t>(std::min<std::size_t>(rows, height));
}

// Rows of width bytes from (x, y) down that lie wholly in the buffer, at most 65535: all
// the rows of the picture for the limits the mode set-up makes, fewer only for limits
// set by hand.
std::uint16_t rows_in_buffer(int x, int y, std::uint16_t width) {
    const std::int64_t room = std::int64_t{kBufferSize} - x - width;  // for a row's start
    if (room < 0) return 0;
    if (scanline == 0) return UINT16_MAX;
    const std::int64_t last_row = room / scanline;
    return static_cast<std::uint16_t>(std::clamp<std::int64_t>(last_row - y + 1, 0, UINT16_MAX));
}

// Copies count bytes between areas that do not overlap: 16-byte groups from the start, two
// at a time, the last group ending at the row's end (rewriting some bytes of the one before it with
// the same values), shorter rows in two overlapping pieces. In line, it costs a row no call.
inline void copy_row(std::uint8_t* to, const std::uint8_t* from, std::uint32_t count) {
    constexpr std::uint32_t kGroup = 16;
    if (count >= kGroup) {
        std::uint32_t offset = 0;
        for (; offset + 2 * kGroup < count; offset += 2 * kGroup)
            std::memcpy(to + offset, from + offset, 2 * kGroup);
        if (count - offset > kGroup) std::memcpy(to + offset, from + offset, kGroup);
        std::memcpy(to + count - kGroup, from + count - kGroup, kGroup);
        return;
    }
    if (count >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + count - 8, from + count - 8, 8);
    } else if (count >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + count - 4, from + count - 4, 4);
    } else {
        for (std::uint32_t i = 0; i < count; ++i) to[i] = from[i];
    }
}

// Whether the bytes [a, a + a_bytes) and [b, b + b_bytes) share none.
bool apart(const std::uint8_t* a, std::size_t a_bytes, const std::uint8_t* b, std::size_t b_bytes) {
    const auto first_a = reinterpret_cast<std::uintptr_t>(a);
    const auto first_b = reinterpret_cast<std::uintptr_t>(b);
    return first_a + a_bytes <= first_b || first_b + b_bytes <= first_a;
}

void split_row(std::uint32_t width) {
    rowdwords = static_cast<std::uint16_t>(width / kGroupBytes);
    tailbytes = static_cast<std::uint16_t>(width % kGroupBytes);
}

}  // namespace

void _putimage(int x, int y, const std::uint8_t* block, std::size_t block_bytes) {
    if (x < 0 || x > clipx || y < 0 || y > clipy) return;
    if (block_bytes < kHeaderBytes) return;
    blockw = read_u16(block);
    blockh = read_u16(block + 2);
    visw = blockw;
    vish = blockh;
    if (x + blockw - 1 > clipx) visw = static_cast<std::uint16_t>(clipx - x + 1);
    if (y + blockh - 1 > clipy) vish = static_cast<std::uint16_t>(clipy - y + 1);
    vish = std::min(vish, rows_held(block_bytes, blockw, vish));
    bufskip = scanline - visw;
    imgskip = static_cast<std::uint32_t>(blockw - visw);
    split_row(visw);
    if (visw == 0) return;

    // One copy per row: its 4-byte groups and tail bytes are those of the row split above.
    // A row is cut where the buffer ends, which only limits set by hand reach.
    const std::uint8_t* source = block + kHeaderBytes;
    if (vish == 0) return;
    // The common case, checked once for all rows: every row lies wholly in the buffer and
    // the block lies outside the rows drawn, so that the rows are plain copies.
    const std::uint64_t first =
        buffer_offset(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    const std::uint64_t end =
        buffer_offset(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y) + vish - 1) +
        visw;
    if (end <= static_cast<std::uint64_t>(kBufferSize) &&
        apart(source, static_cast<std::size_t>(vish) * blockw, drawbuf + first, end - first)) {
        std::uint8_t* target = drawbuf + first;
        const std::uint32_t row_length = scanline, width = visw, rows = vish, stride = blockw;
        for (std::uint32_t row = 0; row < rows; ++row, target += row_length, source += stride)
            copy_row(target, source, width);
        return;
    }
    for (std::uint16_t row = 0; row < vish; ++row) {
        const std::uint64_t offset =
            buffer_offset(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y) + row);
        const std::uint32_t count = bytes_in_buffer(offset, visw);
        if (count == 0) return;
        copymem(count, source + static_cast<std::size_t>(row) * blockw, drawbuf + offset);
    }
}

// Corners in any order, both included, cut at the right and bottom edges. A top-left corner
// off the screen gives the empty image (four zero bytes). destination_bytes is the room at
// destination: only the rows that fit whole are captured (the header says how many),
// nothing is written when even the header does not fit, and the default trusts the caller
// to have made room for the whole rectangle.
void _GETIMAGE(int x1, int y1, int x2, int y2, std::uint8_t* destination,
               std::size_t destination_bytes) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (destination_bytes < kHeaderBytes) return;
    if (x1 < 0 || x1 > clipx || y1 < 0 || y1 > clipy) {
        std::fill(destination, destination + kHeaderBytes, 0);
        return;
    }
    // The corners cut at clipx and clipy first, so that no far corner overflows the width.
    blockw = static_cast<std::uint16_t>(std::min<int>(x2, clipx) - x1 + 1);
    blockh = static_cast<std::uint16_t>(std::min<int>(y2, clipy) - y1 + 1);
    blockh = rows_held(destination_bytes, blockw, blockh);
    blockh = std::min(blockh, rows_in_buffer(x1, y1, blockw));
    bufskip = scanline - blockw;
    split_row(blockw);

    write_u16(destination, blockw);
    write_u16(destination + 2, blockh);
    std::uint8_t* pixels = destination + kHeaderBytes;
    for (std::uint16_t row = 0; row < blockh; ++row) {
        const std::uint64_t offset =
            buffer_offset(static_cast<std::uint32_t>(x1), static_cast<std::uint32_t>(y1) + row);
        copymem(blockw, drawbuf + offset, pixels + static_cast<std::size_t>(row) * blockw);
    }
}

// Copies the last - first + 1 bytes at offset first of the buffer to destination, byte i
// of the run to destination[i]; nothing when last < first. Of a run reaching outside the
// buffer (before offset 0 or past its kBufferSize bytes) only the part inside is copied,
// to its own place in the destination; the destination bytes of the rest are not written.
void GETPART(int first, int last, std::uint8_t* destination) {
    const std::int64_t start = std::max<std::int64_t>(first, 0);
    const std::int64_t end = std::min<std::int64_t>(last, kBufferSize - 1);
    const std::int64_t length = end - start + 1;
    if (length <= 0) {
        split_row(0);
        return;
    }
    split_row(static_cast<std::uint32_t>(length));
    const std::uint8_t* source = drawbuf + start;
    std::uint8_t* target = destination + (start - first);
    // The single bytes go first, then the 4-byte groups, both ascending.
    for (std::uint16_t i = 0; i < tailbytes; ++i) target[i] = source[i];
    copymem(static_cast<std::uint32_t>(length) - tailbytes, source + tailbytes, target + tailbytes);
}

}  // namespace tarvelix
