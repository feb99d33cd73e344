// Compressed screen files of any content and length loaded in every display state. Input:
// the display state (see start_display), a byte whose low bit clears Vesa.setpal (so that
// the palette must stay), an offset into the picture's start pattern, then the file.
// The picture starts with a pattern, so that runs ending early must leave the rest of it.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "library_state.h"
#include "platform/platform.h"
#include "tarvelix/tarvelix.h"

using namespace tarvelix;

namespace {

constexpr std::size_t kHeadBytes = 772;  // width, height and the palette
constexpr std::size_t kPaletteOffset = 4;

int stored_u16(const std::uint8_t* bytes) {
    return bytes[0] | bytes[1] << 8;
}

// What loading the file must do: when its head is whole and its size the current one's,
// the palette (when setpal is 1) and the runs until the picture is covered.
void expect_loaded(const std::uint8_t* file, std::size_t length, fuzz::ExpectedState& expected) {
    if (length < kHeadBytes || stored_u16(file) != Vesa.xsize || stored_u16(file + 2) != Vesa.ysize)
        return;
    if (Vesa.setpal == 1) {
        // The registers keep 6 bits, and Vesa.rgb is read back from them.
        for (int i = 0; i < platform::kPaletteBytes; ++i) {
            const auto component = static_cast<std::uint8_t>(file[kPaletteOffset + i] &
                                                             platform::kColourComponentMask);
            expected.registers[i] = component;
            expected.vesa[offsetof(vesainfo, rgb) + i] = component;
        }
    }
    std::uint8_t* picture = fuzz::expected_buffer(&expected);
    const std::size_t pixels = static_cast<std::size_t>(Vesa.bufsize);
    std::size_t offset = 0;
    for (std::size_t i = kHeadBytes; i + 1 < length && offset < pixels; i += 2) {
        const std::size_t count = std::min<std::size_t>(file[i + 1], pixels - offset);
        std::memset(picture + offset, file[i], count);
        offset += count;
    }
}

void paint_start_picture(std::uint8_t offset) {
    static const std::vector<std::uint8_t> pattern = [] {
        std::vector<std::uint8_t> bytes(kBufferSize + 256);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(i * 3 + (i >> 9));
        return bytes;
    }();
    std::memcpy(Vesa.buffert, pattern.data() + offset, kBufferSize);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Reader in(data, size);
    fuzz::start_display(in.byte());
    if (in.byte() % 2 == 1) Vesa.setpal = 0;
    paint_start_picture(in.byte());
    static fuzz::ExpectedState expected;
    fuzz::expect_current_state(&expected);
    std::size_t length = 0;
    const std::uint8_t* file = in.bytes(in.left(), &length);
    load_mca_lfb(fuzz::write_input_file(file, length).c_str());
    expect_loaded(file, length, expected);
    fuzz::check_whole_state(expected, "load_mca_lfb");
    return 0;
}
