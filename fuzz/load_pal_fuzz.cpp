// Palette files of any content and length. The file's first 768 bytes, 6 bits of each,
// reach the colour registers and Vesa.rgb; the entries a short file does not supply keep
// their colours, and nothing else changes.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "library_state.h"
#include "platform/platform.h"
#include "tarvelix/tarvelix.h"

using namespace tarvelix;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::start_mode(1);
    static fuzz::ExpectedState expected;
    fuzz::expect_start_state(&expected);
    load_pal(fuzz::write_input_file(data, size).c_str());
    const std::size_t supplied = std::min<std::size_t>(size, kPaletteSize);
    for (std::size_t i = 0; i < supplied; ++i)
        expected.registers[i] = data[i] & platform::kColourComponentMask;
    std::copy(expected.registers.begin(), expected.registers.end(),
              expected.vesa.begin() + offsetof(vesainfo, rgb));
    fuzz::check_whole_state(expected, "load_pal");
    return 0;
}
