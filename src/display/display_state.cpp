// The display state record and the mode set-up.
#include "display/display_state.h"

#include "display/lowlevel/colour_registers.h"
#include "display/lowlevel/module_state.h"

namespace tarvelix {

vesainfo Vesa;

namespace {

// Mode numbers of the video BIOS and the largest column and row, by mode index.
constexpr std::uint32_t modes[kModeCount] = {0x100, 0x101, 0x103, 0x105, 0x13};
constexpr std::uint32_t xs[kModeCount] = {639, 639, 799, 1023, 319};
constexpr std::uint32_t ys[kModeCount] = {399, 479, 599, 767, 199};

}  // namespace

std::uint8_t init(std::uint8_t mode) {
    Vesa.gramode = mode;
    // There is no row for an index past the table: such a mode cannot be set, and the
    // sizes keep their earlier values.
    if (mode >= kModeCount) {
        Vesa.setpal = 1;
        Vesa.errormsg = "VESA INIT FAILED";
        return 1;
    }
    Vesa.xsize = static_cast<int>(xs[mode] + 1);
    Vesa.ysize = static_cast<int>(ys[mode] + 1);
    Vesa.bufsize = Vesa.xsize * Vesa.ysize;
    Vesa.setpal = 1;
    Vesa.errormsg = "NO ERRORS";
    if (initvesa(static_cast<std::uint16_t>(modes[mode]), Vesa.buffert) != 0) {
        Vesa.errormsg = "VESA INIT FAILED";
        return 1;
    }
    getpal(Vesa.rgb);
    Vesa.xmax = static_cast<int>(xs[mode]);
    Vesa.ymax = static_cast<int>(ys[mode]);
    setmax(static_cast<std::int32_t>(xs[mode]), static_cast<std::int32_t>(ys[mode]));
    return 0;
}

std::uintptr_t getbufoffset() {
    return reinterpret_cast<std::uintptr_t>(Vesa.buffert);
}

}  // namespace tarvelix
