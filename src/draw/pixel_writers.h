// The pixel writer of the display mode in use, taken once for a routine that sets many
// pixels: a clip rectangle and a row length, written straight into the buffer.
#pragma once

#include <cstdint>

#include "display/lowlevel/module_state.h"
#include "tarvelix/tarvelix.h"

namespace tarvelix::draw {

// Sets (x, y) to colour when 0 <= x < columns and 0 <= y < rows, at pixels + y *
// row_length + x; ignores every other position.
struct DirectWriter {
    std::uint8_t* pixels;
    std::uint32_t row_length;
    std::int64_t columns;
    std::int64_t rows;
};

inline DirectWriter clip_rectangle(std::uint32_t row_length, std::int64_t columns,
                                   std::int64_t rows) {
    return DirectWriter{drawbuf, row_length, columns, rows};
}

// Whether the writer that putpixel uses in this mode is the rectangle writer: the fixed
// row lengths inside the mode's rows, or _putpixel's clip limits. False without a writer
// (a mode index above 4) or in a state set by hand where the writer behaves otherwise;
// such callers go through putpixel.
inline bool direct_writer(DirectWriter& writer) {
    std::uint32_t fixed_length = 0;
    switch (Vesa.gramode) {
        case 0:
        case 1:
            fixed_length = 640;
            break;
        case 2: {
            // _putpixel: 0..clipx, 0..clipy, rows scanline apart, all inside the buffer.
            const std::int64_t columns = std::int64_t{clipx} + 1, rows = std::int64_t{clipy} + 1;
            if (columns > 0 && rows > 0 &&
                (rows - 1) * std::int64_t{scanline} + columns > kBufferSize)
                return false;
            writer = clip_rectangle(scanline, columns, rows);
            return true;
        }
        case 3:
            fixed_length = 1024;
            break;
        case 4:
            fixed_length = 320;
            break;
        default:
            return false;
    }
    // The fixed-width writers: a column within the row, a row within Vesa.ysize, and a
    // byte within the buffer, which the first two imply for the rows of any mode.
    if (Vesa.ysize < 0 || std::int64_t{Vesa.ysize} * fixed_length > kBufferSize) return false;
    writer = clip_rectangle(fixed_length, fixed_length, Vesa.ysize);
    return true;
}

inline bool column_on(const DirectWriter& writer, std::int64_t x) {
    return x >= 0 && x < writer.columns;
}

inline bool row_on(const DirectWriter& writer, std::int64_t y) {
    return y >= 0 && y < writer.rows;
}

// The start of row y, which must be on the picture.
inline std::uint8_t* row_start(const DirectWriter& writer, std::int64_t y) {
    return writer.pixels + static_cast<std::uint32_t>(y) * writer.row_length;
}

}  // namespace tarvelix::draw
