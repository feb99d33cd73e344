// putpixel and cls.
#include "display/lowlevel/pixels.h"

#include <algorithm>

#include "display/display_state.h"
#include "display/lowlevel/memory_ops.h"
#include "display/lowlevel/module_state.h"
#include "tarvelix/tarvelix.h"

namespace tarvelix {

namespace {

// The row lengths of the fixed-width writers by mode index; 0 for mode 2, whose writer
// takes scanline and the clip limits.
constexpr std::uint32_t kFixedRowLength[kModeCount] = {640, 640, 0, 1024, 320};

}  // namespace

// Through the writer of the mode in use, each the same test with its own limits: the
// fixed row lengths of modes 0, 1, 3 and 4 with Vesa.ysize rows, whatever scanline holds;
// 0..clipx and 0..clipy with rows scanline apart in mode 2. A byte past the buffer (which
// only limits set by hand can describe) is never written. With a mode index above 4
// nothing is written and the error text is "PUTPIXEL CRITICAL ERROR".
//
// The pixel is stored into Vesa.buffert itself, the buffer drawbuf points to once a mode
// is set: a store into that array cannot change Vesa.gramode, Vesa.ysize or the clip
// limits, so a caller's loop of putpixel calls keeps them in registers instead of
// reloading them after every byte it stores.
void putpixel(int x1, int y1, int c) {
    const std::uint8_t mode = Vesa.gramode;
    if (mode >= kModeCount) {
        Vesa.errormsg = "PUTPIXEL CRITICAL ERROR";
        return;
    }
    const bool clipped = mode == 2;
    const std::uint32_t row_length = clipped ? scanline : kFixedRowLength[mode];
    // Limits as unsigned counts, so that one test also leaves out negative positions.
    const std::uint64_t columns =
        clipped ? static_cast<std::uint64_t>(std::max(0, clipx + 1)) : row_length;
    const std::uint64_t rows =
        static_cast<std::uint64_t>(std::max(0, clipped ? clipy + 1 : Vesa.ysize));
    if (static_cast<std::uint64_t>(std::int64_t{x1}) >= columns ||
        static_cast<std::uint64_t>(std::int64_t{y1}) >= rows)
        return;
    const std::uint64_t offset =
        static_cast<std::uint64_t>(y1) * row_length + static_cast<std::uint32_t>(x1);
    // The columns never pass the row length, so when all the rows fit in the buffer, every
    // pixel inside the limits does (as in every mode init sets); only other limits need the
    // byte's own test.
    const bool rows_fit = rows * row_length <= static_cast<std::uint64_t>(kBufferSize);
    if (!rows_fit && offset >= static_cast<std::uint64_t>(kBufferSize)) return;
    Vesa.buffert[offset] = static_cast<std::uint8_t>(c);
}

// The first Vesa.bufsize bytes of Vesa.buffert; the bytes past the picture stay.
int cls(std::uint8_t col) {
    fillmem(reinterpret_cast<std::uint8_t*>(getbufoffset()),
            static_cast<std::uint32_t>(Vesa.bufsize), col);
    return 0;
}

}  // namespace tarvelix
