// putpixel and cls.
#include "display/lowlevel/pixels.h"

#include "display/display_state.h"
#include "display/lowlevel/memory_ops.h"
#include "tarvelix/tarvelix.h"

namespace tarvelix {

// Through the writer of the mode in use. With a mode index above 4 nothing is written and
// the error text is "PUTPIXEL CRITICAL ERROR".
void putpixel(int x1, int y1, int c) {
    const auto colour = static_cast<std::uint8_t>(c);
    switch (Vesa.gramode) {
        case 0:
        case 1:
            putpixel_640(x1, y1, colour);
            break;
        case 2:
            _putpixel(x1, y1, colour);
            break;
        case 3:
            putpixel_1024(x1, y1, colour);
            break;
        case 4:
            putpixel_320(x1, y1, colour);
            break;
        default:
            Vesa.errormsg = "PUTPIXEL CRITICAL ERROR";
            break;
    }
}

// The first Vesa.bufsize bytes of Vesa.buffert; the bytes past the picture stay.
int cls(std::uint8_t col) {
    fillmem(reinterpret_cast<std::uint8_t*>(getbufoffset()),
            static_cast<std::uint32_t>(Vesa.bufsize), col);
    return 0;
}

}  // namespace tarvelix
