// The pictures the text and image routines should leave (see picture_model.h).
#include "picture_model.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "draw/text.h"
#include "fuzz_support.h"
#include "tarvelix/tarvelix.h"

using namespace tarvelix;

namespace fuzz {
namespace {

constexpr std::size_t kHeaderBytes = 4;
constexpr int kFirstGlyphCode = 32;
constexpr int kGlyphRecordBytes = 9;
constexpr int kGlyphSize = 8;

// Reads a little-endian 16-bit number: bytes 64 and 1 give 64 + 256 = 320. The 64-bit result lets
// callers add coordinates to it without overflow.
std::int64_t header_u16(const std::uint8_t* bytes) {
    return bytes[0] | bytes[1] << 8;
}

// The inverse of header_u16, low byte first; bits above the sixteenth are dropped.
void put_u16(std::uint8_t* bytes, std::int64_t value) {
    bytes[0] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[1] = static_cast<std::uint8_t>(value >> 8 & 0xFF);
}

}  // namespace

// Coordinates are 64-bit so that callers can pass an int position plus an offset, which may lie
// past the int range, and have it clipped here.
void model_pixel(std::uint8_t* picture, std::int64_t x, std::int64_t y, std::uint8_t colour) {
    if (x < 0 || y < 0 || x >= Vesa.xsize || y >= Vesa.ysize) return;
    picture[y * Vesa.xsize + x] = colour;
}

void model_printchar(std::uint8_t* picture, int x, int y, std::uint8_t asci, std::uint8_t color) {
    if (asci < kFirstGlyphCode) return;
    // Each glyph record is 9 bytes, of which the first is skipped and the other 8 are the rows.
    // Code 65 has its rows at (65 - 32) * 9 + 1 = 298; the last code, 255, ends at byte 2015.
    const std::uint8_t* rows = t_buffert + (asci - kFirstGlyphCode) * kGlyphRecordBytes + 1;
    for (int row = 0; row < kGlyphSize; ++row) {
        for (int bit = 0; bit < kGlyphSize; ++bit) {
            // Bit 0 is the leftmost pixel of the cell.
            if ((rows[row] >> bit & 1) != 0)
                model_pixel(picture, std::int64_t{x} + bit, std::int64_t{y} + row, color);
        }
    }
}

void model_textxy(std::uint8_t* picture, int sx, int sy, const char* string, std::uint8_t color) {
    if (textloaded != 1 || string == nullptr) return;
    // At most xsize / 8 + 1 characters, 8 columns apart, up to the first code below 32.
    const std::int64_t most = Vesa.xsize / kGlyphSize + 1;
    // A 320-pixel row gives 41 characters: 40 whole cells, and one more because a start such as sx
    // = -3 leaves a cut cell at both edges.
    for (std::int64_t co = 0; co < most; ++co) {
        // Unsigned, so that codes from 128 up are not negative and do not end the text. The
        // terminating zero is below 32 and stops the loop before anything past it is read.
        const auto asci = static_cast<std::uint8_t>(string[co]);
        if (asci < kFirstGlyphCode) return;
        const std::int64_t column = std::int64_t{sx} + kGlyphSize * co;
        // A cell whose column is past the int range lies off the screen anyway.
        if (column > INT32_MAX) return;
        model_printchar(picture, static_cast<int>(column), sy, asci, color);
    }
}

void model_image(std::uint8_t* picture, std::int64_t x, std::int64_t y, const std::uint8_t* block,
                 std::size_t block_bytes) {
    if (block_bytes < kHeaderBytes) return;
    const std::int64_t width = header_u16(block);
    const std::int64_t height = header_u16(block + 2);
    std::int64_t rows = height;
    // A known size limits the rows to those held whole: 38 bytes with a 10 x 5 header hold (38 -
    // 4) / 10 = 3 rows. A width of 0 is kept out of the division and draws nothing.
    if (block_bytes != SIZE_MAX && width > 0) {
        rows = std::min<std::int64_t>(height, (block_bytes - kHeaderBytes) / width);
    }
    // Clipping is done on the image's own rows and columns. With x = -3 and a width of 10, columns
    // 3 to 9 land on screen columns 0 to 6. An image wholly off the screen gets an end at or
    // before its start, so the loops do not run.
    const std::int64_t first_row = std::max<std::int64_t>(0, -y);
    const std::int64_t end_row = std::min<std::int64_t>(rows, Vesa.ysize - y);
    const std::int64_t first_column = std::max<std::int64_t>(0, -x);
    const std::int64_t end_column = std::min<std::int64_t>(width, Vesa.xsize - x);
    for (std::int64_t row = first_row; row < end_row; ++row) {
        for (std::int64_t column = first_column; column < end_column; ++column) {
            picture[(y + row) * Vesa.xsize + x + column] =
                block[kHeaderBytes + row * width + column];
        }
    }
}

// Result 2 needs a negative coordinate: an image 10 wide gives 2 at x1 = -10, where 10 - 10 is
// below 1, but not at x1 = -9, where one column remains. An image off the right or bottom edge
// alone still gives 0.
int model_putimage_result(int x1, int y1, const std::uint8_t* block) {
    if (block == nullptr) return 1;
    if (x1 >= Vesa.xsize && y1 >= Vesa.ysize) return 0;
    if (x1 >= 0 && y1 >= 0) return 0;
    // The last column or the last row of the image left of or above the screen.
    if (header_u16(block) + x1 < 1 || header_u16(block + 2) + y1 < 1) return 2;
    return 0;
}

namespace {

// Reports the first of count bytes at found that differs from want.
void check_captured_bytes(const std::uint8_t* found, const std::uint8_t* want, std::size_t count,
                          std::size_t offset, const char* call) {
    if (count == 0 || std::memcmp(found, want, count) == 0) return;
    // The memcmp above found a difference, so the search for it stops within count.
    std::size_t i = 0;
    while (found[i] == want[i]) ++i;
    finding("%s: byte %zu of the captured block is %d, not %d", call, offset + i, found[i],
            want[i]);
}

}  // namespace

void check_capture(const std::uint8_t* picture, int x1, int y1, int x2, int y2,
                   const std::uint8_t* destination, std::uint8_t untouched, std::size_t room,
                   const char* call) {
    std::size_t written = 0;
    // With less room than a header, written stays 0 and the check at the end covers the whole
    // destination.
    if (room >= kHeaderBytes) {
        if (x1 > x2) std::swap(x1, x2);
        if (y1 > y2) std::swap(y1, y2);
        const int last_column = Vesa.xsize - 1;
        const int last_row = Vesa.ysize - 1;
        std::uint8_t header[kHeaderBytes] = {};  // the empty image for a corner off the screen
        std::int64_t width = 0, height = 0;
        // After the swaps only the top-left corner decides whether anything is captured; the other
        // corner is merely clipped to the screen.
        if (x1 >= 0 && x1 <= last_column && y1 >= 0 && y1 <= last_row) {
            // The width is at least 1 here, so the division is defined. Too little room costs
            // whole rows, never columns: an area 20 wide and 10 high with room for 104 bytes keeps
            // (104 - 4) / 20 = 5 rows.
            width = std::min(x2, last_column) - x1 + 1;
            height =
                std::min<std::int64_t>(std::min(y2, last_row) - y1 + 1,
                                       static_cast<std::int64_t>((room - kHeaderBytes) / width));
            put_u16(header, width);
            put_u16(header + 2, height);
        }
        check_captured_bytes(destination, header, kHeaderBytes, 0, call);
        written = kHeaderBytes;
        // Rows lie xsize apart in the picture but directly after one another in the block.
        for (std::int64_t row = 0; row < height; ++row) {
            check_captured_bytes(destination + written, picture + (y1 + row) * Vesa.xsize + x1,
                                 static_cast<std::size_t>(width), written, call);
            written += static_cast<std::size_t>(width);
        }
    }
    // The bytes after the block keep what they held.
    constexpr std::size_t kStretch = 4096;
    const std::vector<std::uint8_t> same(kStretch, untouched);
    // Compared in stretches against one small buffer, so a large room needs no equally large copy;
    // the last stretch may be shorter.
    for (std::size_t at = written; at < room; at += kStretch) {
        check_captured_bytes(destination + at, same.data(), std::min(kStretch, room - at), at,
                             call);
    }
}

}  // namespace fuzz
