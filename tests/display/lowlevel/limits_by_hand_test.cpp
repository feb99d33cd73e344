// Clip limits set by hand with setmax that describe rows past the buffer: every routine
// draws the pixels that lie in the buffer and leaves out the rest, so that nothing after
// Vesa.buffert (the palette copies, the error text) is ever written.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "display/lowlevel/module_state.h"
#include "draw/text.h"
#include "support/headless_fixture.h"
#include "support/start_state.h"
#include "tarvelix/tarvelix.h"

using namespace tarvelix;

namespace {

constexpr int kRowLength = 1024;    // setmax(1023, ...): rows of 1024 bytes
constexpr int kRowsInBuffer = 768;  // kBufferSize / 1024
constexpr int kLargestRow = 2000;   // far past the buffer's last row
constexpr std::uint8_t kColour = 0x5A;

// The bytes of Vesa after the buffer, which no drawing may change.
std::vector<std::uint8_t> after_the_buffer() {
    const auto* start = reinterpret_cast<const std::uint8_t*>(&Vesa) + offsetof(vesainfo, rgb);
    const auto* end = reinterpret_cast<const std::uint8_t*>(&Vesa) + sizeof Vesa;
    return {start, end};
}

std::uint8_t pixel(int x, int y) {
    return Vesa.buffert[y * kRowLength + x];
}

struct Drawing {
    const char* name;
    std::function<void()> draw;
    int x, y;  // a pixel in the buffer's last rows that the drawing sets
};

void PrintTo(const Drawing& drawing, std::ostream* out) {
    *out << drawing.name;
}

// An image block of 40 x 40 pixels of kColour in slot 0.
void load_square_image() {
    getimage_empty(40 * 40, 0);
    obj[0][0] = 40;
    obj[0][2] = 40;
    std::memset(obj[0] + 4, kColour, 40 * 40);
}

void load_solid_font() {
    std::memset(t_buffert, 0xFF, sizeof t_buffert);
    textloaded = 1;
}

// Mode 2 (800 x 600, the writer that follows clipx, clipy and scanline), then limits of
// 1024 columns and 2001 rows: rows 768 and beyond lie past the buffer, and Vesa.rgb
// follows it in the record.
class LimitsPastTheBuffer : public HeadlessTest, public ::testing::WithParamInterface<Drawing> {
  protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        reset_drawing_state();
        initobj();
        ASSERT_EQ(init(2), 0);
        setmax(kRowLength - 1, kLargestRow);
        std::memset(Vesa.rgb, 0x11, sizeof Vesa.rgb);
        std::memset(Vesa.loaded_rgb, 0x22, sizeof Vesa.loaded_rgb);
    }
    void TearDown() override {
        if (obj[0] != nullptr) getimage_empty(-1, 0);
    }
};

TEST_P(LimitsPastTheBuffer, DrawOnlyInsideTheBuffer) {
    const std::vector<std::uint8_t> before = after_the_buffer();
    const char* const errormsg = Vesa.errormsg;
    GetParam().draw();
    EXPECT_EQ(after_the_buffer(), before);
    EXPECT_EQ(Vesa.errormsg, errormsg);
    EXPECT_EQ(pixel(GetParam().x, GetParam().y), kColour) << "the part inside is drawn";
}

INSTANTIATE_TEST_SUITE_P(
    Routines, LimitsPastTheBuffer,
    ::testing::Values(
        Drawing{"putpixel",
                [] {
                    putpixel(10, kRowsInBuffer - 1, kColour);
                    for (int y = kRowsInBuffer; y <= kLargestRow; ++y) putpixel(10, y, kColour);
                },
                10, kRowsInBuffer - 1},
        Drawing{"horline",
                [] {
                    for (int y = kRowsInBuffer - 1; y <= kLargestRow; ++y)
                        HORLINE(0, kRowLength - 1, static_cast<std::int16_t>(y), kColour);
                },
                kRowLength - 1, kRowsInBuffer - 1},
        Drawing{"bar", [] { bar(0, 700, kRowLength - 1, kLargestRow, kColour); }, 500,
                kRowsInBuffer - 1},
        Drawing{"narrow_bar", [] { bar(3, 700, 20, kLargestRow, kColour); }, 20, kRowsInBuffer - 1},
        Drawing{"line", [] { line(100, 700, 100, kLargestRow, kColour); }, 100, kRowsInBuffer - 1},
        Drawing{"sloped_line", [] { line(0, 760, 1000, kLargestRow, kColour); }, 0, 760},
        Drawing{"textxy",
                [] {
                    load_solid_font();
                    textxy(0, kRowsInBuffer - 4, "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW",
                           kColour);
                },
                5, kRowsInBuffer - 1},
        Drawing{"putimage",
                [] {
                    load_square_image();
                    putimage(30, kRowsInBuffer - 20, 0);
                },
                69, kRowsInBuffer - 1},
        Drawing{"ellipse", [] { ellipse(512, kRowsInBuffer, 400, 300, kColour); }, 512,
                kRowsInBuffer - 300}),
    [](const auto& info) { return std::string(info.param.name); });

// _GETIMAGE reads only the rows that lie wholly in the buffer, and its header says so.
TEST_F(LimitsPastTheBuffer, CaptureTakesOnlyTheRowsInsideTheBuffer) {
    for (int x = 0; x < 50; ++x) Vesa.buffert[(kRowsInBuffer - 1) * kRowLength + x] = kColour;
    constexpr std::uint8_t kUntouched = 0xC3;
    std::vector<std::uint8_t> block(4 + 50 * 100, kUntouched);
    _GETIMAGE(0, kRowsInBuffer - 8, 49, kRowsInBuffer + 91, block.data(), block.size());
    EXPECT_EQ(block[0] | block[1] << 8, 50);
    EXPECT_EQ(block[2] | block[3] << 8, 8);
    EXPECT_EQ(block[4 + 7 * 50 + 49], kColour);
    EXPECT_EQ(block[4 + 8 * 50], kUntouched) << "nothing after the rows inside";
}

}  // namespace
