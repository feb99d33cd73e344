// Palette files, the whole palette, single colours and the grey ramp.
#include "display/file_errors.h"
#include "display/lowlevel/colour_registers.h"
#include "files/file_access.h"
#include "tarvelix/tarvelix.h"

namespace tarvelix {

// Entries that a file shorter than 768 bytes does not supply keep the colours the
// registers hold. A file that cannot be opened for reading and writing leaves the palette
// unchanged.
void load_pal(const char* filename) {
    clear_file_error();
    const int handle = files::open_for_update(filename);
    if (handle == files::kNoFile) {
        Vesa.errormsg = "LOAD_PAL FILEERROR";
        set_file_error("LOAD_PAL: the file cannot be opened for reading and writing");
        return;
    }
    std::uint8_t rgb[kPaletteSize];
    // What a short file does not cover stays as the registers hold it.
    getpal(rgb);
    if (files::read(handle, rgb, sizeof rgb) < sizeof rgb)
        set_file_error("LOAD_PAL: the file holds fewer than 768 bytes");
    setpal(reinterpret_cast<std::uintptr_t>(rgb));
    files::close(handle);
}

// Vesa.rgb then holds what the registers report back, not the table itself.
void setpal(std::uintptr_t offset) {
    _setpal(reinterpret_cast<const std::uint8_t*>(offset));
    getpal(Vesa.rgb);
}

void setcolor(std::uint8_t n, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const std::uint8_t color_rgb[3] = {r, g, b};
    _setcolor(n, color_rgb);
    Vesa.rgb[3 * n] = r;
    Vesa.rgb[3 * n + 1] = g;
    Vesa.rgb[3 * n + 2] = b;
}

// The ramp runs from (0, 0, 0) to (62, 63, 63), each entry raising one component of the
// one before.
void graypal_191() {
    std::uint8_t temp_pal[kPaletteSize];
    // The ramp covers entries 0 to 188; the others keep the colours they have.
    getpal(temp_pal);
    for (std::uint8_t temp_col = 0; temp_col < 63; ++temp_col) {
        std::uint8_t* entries = temp_pal + 9 * temp_col;
        const std::uint8_t t = temp_col, u = static_cast<std::uint8_t>(temp_col + 1);
        const std::uint8_t ramp[9] = {t, t, t, t, t, u, t, u, u};
        for (int i = 0; i < 9; ++i) entries[i] = ramp[i];
    }
    setpal(reinterpret_cast<std::uintptr_t>(temp_pal));
}

}  // namespace tarvelix
