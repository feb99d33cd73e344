// Mode set-up: the display state and the low-level module's geometry per mode.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "display/display_state.h"
#include "display/lowlevel/module_state.h"
#include "platform/platform.h"
#include "support/headless_fixture.h"
#include "tarvelix/headless.h"

using namespace tarvelix;

namespace {

// Selects display modes through init and checks what each call leaves in Vesa, in the clip limits
// and in the row length, with a headless BIOS standing in for the hardware. A table drives the
// successful modes, and separate tests cover refused modes and indexes past the table. On a
// refusal the size fields already describe the new mode while limits, row length and palette stay
// as they were. The last tests cover setmax, which sets the limits directly, and closeinit, which
// returns to text mode.
struct ModeRow {
    const char* name;
    std::uint8_t index;
    int vbe_mode;
    int width;
    int height;
};

// Test names and messages show the row by its name, the same in every build.
void PrintTo(const ModeRow& row, std::ostream* out) {
    *out << row.name;
}

class ModeSetup : public HeadlessTest, public ::testing::WithParamInterface<ModeRow> {};

TEST_P(ModeSetup, SetsTheModeAndEveryInvariant) {
    const ModeRow& row = GetParam();
    EXPECT_EQ(init(row.index), 0);
    EXPECT_EQ(tarvelix::headless::last_mode(), row.vbe_mode);
    EXPECT_EQ(Vesa.gramode, row.index);
    EXPECT_EQ(Vesa.xsize, row.width);
    EXPECT_EQ(Vesa.ysize, row.height);
    // The limits are the last valid coordinates, so they are one less than the size, while
    // scanline is the full row length in bytes.
    EXPECT_EQ(Vesa.xmax, row.width - 1);
    EXPECT_EQ(Vesa.ymax, row.height - 1);
    EXPECT_EQ(Vesa.bufsize, row.width * row.height);
    EXPECT_EQ(clipx, row.width - 1);
    EXPECT_EQ(clipy, row.height - 1);
    EXPECT_EQ(scanline, static_cast<std::uint32_t>(row.width));
    EXPECT_EQ(drawbuf, Vesa.buffert);
    EXPECT_EQ(Vesa.setpal, 1);
    EXPECT_STREQ(Vesa.errormsg, "NO ERRORS");
    // The 768 bytes are 256 colours of three components each.
    EXPECT_EQ(std::memcmp(Vesa.rgb, tarvelix::headless::colour_registers(), 768), 0)
        << "Vesa.rgb holds the palette the BIOS loaded with the mode";
}

// Index 4 is the odd one out: 0x13 is a standard VGA mode number, while the others are VESA
// numbers from 0x100 up.
INSTANTIATE_TEST_SUITE_P(AllModes, ModeSetup,
                         ::testing::Values(ModeRow{"m640x400", 0, 0x100, 640, 400},
                                           ModeRow{"m640x480", 1, 0x101, 640, 480},
                                           ModeRow{"m800x600", 2, 0x103, 800, 600},
                                           ModeRow{"m1024x768", 3, 0x105, 1024, 768},
                                           ModeRow{"m320x200", 4, 0x13, 320, 200}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HeadlessTest, LargestModeFillsTheBufferExactly) {
    init(3);
    // At one byte per pixel this is 1024 * 768 = 786432 bytes, so a larger mode would not fit.
    EXPECT_EQ(Vesa.bufsize, static_cast<int>(sizeof Vesa.buffert));
}

TEST_F(HeadlessTest, FailedModeSetKeepsTheEarlierGeometry) {
    std::memset(Vesa.rgb, 0x11, sizeof Vesa.rgb);
    // Starting from a null pointer shows that init itself sets drawbuf even when the mode is
    // refused.
    drawbuf = nullptr;
    tarvelix::headless::refuse_mode_set(true);
    EXPECT_EQ(init(1), 1);
    EXPECT_STREQ(Vesa.errormsg, "VESA INIT FAILED");
    EXPECT_EQ(Vesa.gramode, 1);
    EXPECT_EQ(Vesa.xsize, 640);
    EXPECT_EQ(Vesa.ysize, 480);
    EXPECT_EQ(Vesa.bufsize, 640 * 480);
    EXPECT_EQ(Vesa.setpal, 1);
    EXPECT_EQ(drawbuf, Vesa.buffert) << "drawbuf is set whatever the outcome";
    EXPECT_EQ(Vesa.xmax, 0);
    EXPECT_EQ(Vesa.ymax, 0);
    EXPECT_EQ(clipx, 0);
    EXPECT_EQ(clipy, 0);
    EXPECT_EQ(scanline, 0u);
    EXPECT_EQ(Vesa.rgb[0], 0x11) << "the palette is not read";
}

TEST_F(HeadlessTest, FailedModeSetAfterAnotherKeepsThatModesLimitsAndPalette) {
    ASSERT_EQ(init(3), 0);
    const std::vector<std::uint8_t> palette(Vesa.rgb, Vesa.rgb + 768);
    tarvelix::headless::refuse_mode_set(true);
    // After this failure the sizes say 640 x 480 but drawing is still limited to 1024 x 768, so a
    // caller must look at the return value before combining the two.
    EXPECT_EQ(init(1), 1);
    EXPECT_EQ(Vesa.xsize, 640) << "the new row is taken before the mode set";
    EXPECT_EQ(Vesa.ysize, 480);
    EXPECT_EQ(Vesa.xmax, 1023) << "limits of 1024 x 768 stay";
    EXPECT_EQ(Vesa.ymax, 767);
    EXPECT_EQ(clipx, 1023);
    EXPECT_EQ(clipy, 767);
    EXPECT_EQ(scanline, 1024u);
    EXPECT_EQ(std::vector<std::uint8_t>(Vesa.rgb, Vesa.rgb + 768), palette);
}

TEST_F(HeadlessTest, IndexPastTheTableFailsWithoutAModeSet) {
    // A valid mode first gives known sizes and a known last mode, against which the refused calls
    // can be seen to change neither.
    init(1);
    // The valid indexes are 0 to 4, so 5 is the first one refused and 255 is the largest the type
    // can hold.
    for (std::uint8_t index : {5, 17, 255}) {
        EXPECT_EQ(init(index), 1);
        EXPECT_STREQ(Vesa.errormsg, "VESA INIT FAILED");
        EXPECT_EQ(Vesa.gramode, index);
        EXPECT_EQ(Vesa.xsize, 640) << "no row is read for the index";
        EXPECT_EQ(Vesa.ysize, 480);
        EXPECT_EQ(tarvelix::headless::last_mode(), 0x101) << "the BIOS is not called";
    }
}

TEST_F(HeadlessTest, InitReplacesAnEarlierErrorText) {
    Vesa.errormsg = "LOAD_PAL FILEERROR";
    init(0);
    EXPECT_STREQ(Vesa.errormsg, "NO ERRORS");
}

// A mode change does not clear the buffer, so a caller who wants an empty picture has to erase it.
TEST_F(HeadlessTest, InitLeavesTheBufferAlone) {
    Vesa.buffert[100] = 42;
    init(4);
    EXPECT_EQ(Vesa.buffert[100], 42);
}

TEST_F(HeadlessTest, BufferOffsetIsTheBuffersAddress) {
    EXPECT_EQ(getbufoffset(), reinterpret_cast<std::uintptr_t>(Vesa.buffert));
}

TEST_F(HeadlessTest, SetmaxTakesTheLowSixteenBits) {
    // The row length comes from the full argument, 0x12345 + 1, and not from the shortened limit,
    // so here scanline is not clipx + 1.
    setmax(0x12345, 0x10063);
    EXPECT_EQ(clipx, 0x2345);
    EXPECT_EQ(clipy, 0x63);
    EXPECT_EQ(scanline, 0x12346u) << "the row length is computed in 32 bits";
}

TEST_F(HeadlessTest, SetmaxOfTheLargestIntWrapsTheRowLength) {
    // The low 16 bits are 0xFFFF, which is -1 as a signed 16-bit number. The row length 0x7FFFFFFF
    // + 1 is still valid as an unsigned value.
    setmax(INT32_MAX, INT32_MAX);
    EXPECT_EQ(clipx, -1);
    EXPECT_EQ(clipy, -1);
    EXPECT_EQ(scanline, 0x80000000u);
}

TEST_F(HeadlessTest, CloseinitReturnsToTextModeAndKeepsTheState) {
    init(2);
    closeinit();
    EXPECT_EQ(tarvelix::headless::last_mode(), 3);
    EXPECT_EQ(Vesa.xsize, 800);
    EXPECT_EQ(scanline, 800u);
}

}  // namespace
