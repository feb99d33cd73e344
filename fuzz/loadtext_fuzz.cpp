// Font files of any content and length, then textxy of fuzzed strings at fuzzed
// positions. Input: the display state (see start_display), a byte whose low bit says
// whether a font was loaded before (so that a short file must keep its glyphs' tail), the
// font file's length as two bytes and its bytes, then any number of strings, each a
// position, a colour, a length byte and the string's bytes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "draw/text.h"
#include "fuzz_support.h"
#include "library_state.h"
#include "picture_model.h"
#include "tarvelix/tarvelix.h"

using namespace tarvelix;

namespace {

constexpr std::size_t kLongestFile = 4096;  // past the 2016 bytes the font uses
constexpr std::size_t kLongestText = 255;

void load_earlier_font() {
    for (int i = 0; i < kFontBytes; ++i) t_buffert[i] = static_cast<std::uint8_t>(i * 31 + 7);
    textloaded = 1;
}

void load_font(fuzz::Reader& in, fuzz::ExpectedState& expected) {
    std::size_t length = 0;
    const std::uint8_t* file = in.bytes(in.count(kLongestFile), &length);
    if (loadtext(fuzz::write_input_file(file, length).c_str()) != 0)
        fuzz::finding("loadtext of a %zu-byte file failed", length);
    // The file's first bytes replace the font's, up to 2016; the rest keeps what it held.
    std::memcpy(expected.font, file, std::min<std::size_t>(length, kFontBytes));
    expected.textloaded = 1;
    fuzz::check_state(expected, "loadtext");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Reader in(data, size);
    const bool plain = fuzz::start_display(in.byte());
    if (in.byte() % 2 == 1) load_earlier_font();
    static fuzz::ExpectedState expected;
    fuzz::expect_start_state(&expected);
    if (!plain) fuzz::expect_any_pixels(&expected);
    load_font(in, expected);

    while (!in.empty()) {
        const int sx = in.coordinate(), sy = in.coordinate();
        const std::uint8_t color = in.byte();
        std::size_t length = 0;
        const std::uint8_t* text = in.bytes(in.byte() % (kLongestText + 1), &length);
        const auto string = fuzz::c_string(text, length);
        char call[100];
        std::snprintf(call, sizeof call, "textxy(%d, %d, %zu bytes, %d)", sx, sy, length, color);
        fuzz::expect_row_changes(&expected, sy, std::int64_t{sy} + 7, call);
        textxy(sx, sy, string.get(), color);
        if (plain) {
            fuzz::model_textxy(fuzz::expected_buffer(&expected), sx, sy, string.get(), color);
        } else {
            fuzz::accept_error(&expected, call, {"PUTPIXEL CRITICAL ERROR"});
        }
        fuzz::check_state(expected, call);
    }
    fuzz::check_whole_state(expected, "one of the textxy calls");
    return 0;
}
