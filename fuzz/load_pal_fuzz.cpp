// Palette files of any content and length.
#include <cstdint>
#include <cstring>

#include "display/display_state.h"
#include "display/palette.h"
#include "fuzz_support.h"
#include "platform/headless.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::start_mode(1);
    load_pal(fuzz::write_input_file(data, size).c_str());
    // Whatever the file holds, the registers keep 6 bits and the copy follows them.
    for (int i = 0; i < kPaletteSize; ++i) {
        if (Vesa.rgb[i] > 63 || Vesa.rgb[i] != headless::colour_registers()[i]) __builtin_trap();
    }
    return 0;
}
