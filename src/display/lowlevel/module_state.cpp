// The low-level module's state and its mode set-up calls to the video BIOS.
#include "display/lowlevel/module_state.h"

#include "platform/platform.h"
#include "tarvelix/tarvelix.h"

namespace tarvelix {

// Points at the buffer from the start, so that a routine called before the mode set-up
// draws into the buffer instead of through a null pointer.
std::uint8_t* drawbuf = Vesa.buffert;
std::int16_t clipx;
std::int16_t clipy;
std::uint32_t scanline;

std::uint8_t* blockaddr;
std::uint16_t blockw;
std::uint16_t blockh;
std::uint16_t visw;
std::uint16_t vish;
std::uint32_t bufskip;
std::uint32_t imgskip;
std::uint16_t rowdwords;
std::uint16_t tailbytes;

std::uint8_t initvesa(std::uint16_t mode, std::uint8_t* buffer) {
    drawbuf = buffer;
    // Only AL is examined: 4Fh means the BIOS supports the call and carried it out.
    return platform::vbe_set_mode(mode) == platform::kVbeSuccess ? 0 : 1;
}

void setmax(std::int32_t largest_column, std::int32_t largest_row) {
    clipx = static_cast<std::int16_t>(largest_column);
    clipy = static_cast<std::int16_t>(largest_row);
    // In 32 unsigned bits: the largest column INT32_MAX gives 2^31 rather than an overflow.
    scanline = static_cast<std::uint32_t>(largest_column) + 1;
}

void closeinit() {
    platform::vga_set_mode(platform::kTextMode);
}

}  // namespace tarvelix
