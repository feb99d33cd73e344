// Single pixels, their position tests per mode, and clearing.
#include "display/lowlevel/pixels.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "display/lowlevel/module_state.h"
#include "support/headless_fixture.h"
#include "tarvelix/tarvelix.h"

using namespace tarvelix;

namespace {

// Counts the bytes of the whole buffer that are not 0.
int set_bytes() {
    int count = 0;
    // The count covers the full fixed-size buffer, not just the current mode's picture, so a stray
    // write past the picture raises it too. It counts bytes, not their values: overwriting a byte
    // that is already set leaves it unchanged.
    for (std::uint8_t b : Vesa.buffert) count += b != 0;
    return count;
}

// The bytes of Vesa after the buffer: the colour registers, the error text and the rest.
std::vector<std::uint8_t> after_the_buffer() {
    const auto* start = reinterpret_cast<const std::uint8_t*>(&Vesa) + offsetof(vesainfo, rgb);
    const auto* end = reinterpret_cast<const std::uint8_t*>(&Vesa) + sizeof Vesa;
    return {start, end};
}

// The width and height are the sizes the test expects, kept apart from the sizes that init stores,
// so a wrong stored size cannot hide itself.
struct PixelRow {
    const char* name;
    std::uint8_t mode;
    int width;
    int height;
};

// Test names and messages show the row by its name, the same in every build.
void PrintTo(const PixelRow& row, std::ostream* out) {
    *out << row.name;
}

class PixelsPerMode : public HeadlessTest, public ::testing::WithParamInterface<PixelRow> {};

TEST_P(PixelsPerMode, CornersLandAtTheirBytesAndOutsideIsIgnored) {
    const PixelRow& row = GetParam();
    init(row.mode);
    putpixel(0, 0, 1);
    putpixel(row.width - 1, 0, 2);
    putpixel(0, row.height - 1, 3);
    // 0x104 keeps only 0x04, hence the 4 expected below; the four corners get different values so
    // that swapped corners show.
    putpixel(row.width - 1, row.height - 1, 0x104);  // the colour is the low 8 bits
    EXPECT_EQ(Vesa.buffert[0], 1);
    EXPECT_EQ(Vesa.buffert[row.width - 1], 2);
    EXPECT_EQ(Vesa.buffert[(row.height - 1) * row.width], 3);
    EXPECT_EQ(Vesa.buffert[row.height * row.width - 1], 4);
    // Each point would hit some other byte if only its offset were used: (width, 0) is the offset
    // of (0, 1). The widths are multiples of 4, so -(1 << 30) rows times the width wraps to 0 in
    // 32 bits, and (5, -(1 << 30)) would land on byte 5.
    const int outside[][2] = {{-1, 0},
                              {0, -1},
                              {row.width, 0},
                              {0, row.height},
                              {-1, -1},
                              {row.width, row.height},
                              {1 << 30, 1 << 30},
                              {-(1 << 30), 5},
                              {5, -(1 << 30)}};
    for (const auto& p : outside) putpixel(p[0], p[1], 9);
    EXPECT_EQ(set_bytes(), 4);
    EXPECT_EQ(getpixel(row.width - 1, row.height - 1), 4);
    EXPECT_EQ(getpixel(row.width, 0), 0);
    EXPECT_EQ(getpixel(-1, 0), 0);
    EXPECT_EQ(getpixel(0, row.height), 0);
}

INSTANTIATE_TEST_SUITE_P(AllModes, PixelsPerMode,
                         ::testing::Values(PixelRow{"m640x400", 0, 640, 400},
                                           PixelRow{"m640x480", 1, 640, 480},
                                           PixelRow{"m800x600", 2, 800, 600},
                                           PixelRow{"m1024x768", 3, 1024, 768},
                                           PixelRow{"m320x200", 4, 320, 200}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HeadlessTest, FixedWidthWritersIgnoreScanline) {
    // Modes 0, 1, 4 and 3 have writers of a fixed row length; a scanline of 17 set by
    // hand must not move their pixels.
    const struct {
        std::uint8_t mode;
        int width, x, y;
    } cases[] = {{0, 640, 639, 399}, {1, 640, 639, 479}, {4, 320, 2, 3}, {3, 1024, 2, 3}};
    for (const auto& c : cases) {
        init(c.mode);
        // Set after init, so that nothing the mode set stores can replace it. In mode 4, pixel (2,
        // 3) belongs at 3 * 320 + 2 = 962; stepping rows by scanline would put it at 3 * 17 + 2 =
        // 53.
        scanline = 17;
        putpixel(c.x, c.y, 5);
        EXPECT_EQ(Vesa.buffert[c.y * c.width + c.x], 5) << "mode " << int{c.mode};
    }
}

TEST_F(HeadlessTest, GeneralWriterClipsAgainstClipxAndClipy) {
    init(2);
    // Both limits are inclusive: column 9 and row 4 are still drawn, column 10 and row 5 are
    // dropped, so a single byte is set at 4 * 800 + 9 = 3209.
    clipx = 9;
    clipy = 4;
    putpixel(9, 4, 1);
    putpixel(10, 4, 1);
    putpixel(9, 5, 1);
    EXPECT_EQ(Vesa.buffert[4 * 800 + 9], 1);
    EXPECT_EQ(set_bytes(), 1);
}

// Limits set by hand that reach past the buffer or leave no column: each pixel lands on
// the byte its writer's row length gives while that byte lies in the buffer, and nowhere
// otherwise.
struct LimitsRow {
    const char* name;
    std::uint8_t mode;
    int ysize;                        // Vesa.ysize set by hand; 0 keeps the mode's
    int largest_column, largest_row;  // setmax by hand when largest_column is not 0
    int x, y;
    long long offset;  // where the pixel lands; -1 for nowhere
};

void PrintTo(const LimitsRow& row, std::ostream* out) {
    *out << row.name;
}

class PixelsPastTheBuffer : public HeadlessTest, public ::testing::WithParamInterface<LimitsRow> {};

TEST_P(PixelsPastTheBuffer, LandInTheBufferOrNowhere) {
    const LimitsRow& row = GetParam();
    init(row.mode);
    if (row.ysize != 0) Vesa.ysize = row.ysize;
    if (row.largest_column != 0) setmax(row.largest_column, row.largest_row);
    const std::vector<std::uint8_t> after = after_the_buffer();
    putpixel(row.x, row.y, 7);
    if (row.offset >= 0) {
        EXPECT_EQ(Vesa.buffert[row.offset], 7);
        EXPECT_EQ(set_bytes(), 1);
    } else {
        EXPECT_EQ(set_bytes(), 0);
    }
    EXPECT_EQ(after_the_buffer(), after) << "nothing past the buffer is written";
}

INSTANTIATE_TEST_SUITE_P(
    Limits, PixelsPastTheBuffer,
    ::testing::Values(
        // 640-byte rows: the buffer ends 512 bytes into row 1228.
        LimitsRow{"m640_last_byte", 0, 2000, 0, 0, 511, 1228, 1228LL * 640 + 511},
        LimitsRow{"m640_first_byte_past", 0, 2000, 0, 0, 512, 1228, -1},
        LimitsRow{"m640_row_past", 1, 2000, 0, 0, 0, 1229, -1},
        LimitsRow{"m1024_last_row", 3, 1000, 0, 0, 1023, 767, 767LL * 1024 + 1023},
        LimitsRow{"m1024_row_past", 3, 1000, 0, 0, 0, 768, -1},
        LimitsRow{"m320_row_past", 4, 5000, 0, 0, 0, 2458, -1},
        LimitsRow{"m320_ysize_negative", 4, -1, 0, 0, 0, 0, -1},
        // Mode 2 follows setmax: rows of largest_column + 1 bytes.
        LimitsRow{"m800_wide_last_byte", 2, 0, 1023, 2000, 1023, 767, 767LL * 1024 + 1023},
        LimitsRow{"m800_wide_row_past", 2, 0, 1023, 2000, 0, 768, -1},
        LimitsRow{"m800_narrow", 2, 0, 99, 10, 99, 10, 10LL * 100 + 99},
        LimitsRow{"m800_past_clipx", 2, 0, 99, 10, 100, 0, -1},
        LimitsRow{"m800_past_clipy", 2, 0, 99, 10, 0, 11, -1},
        LimitsRow{"m800_negative_clipx", 2, 0, -5, 10, 0, 0, -1},
        LimitsRow{"m800_huge_limits", 2, 0, 32767, 32767, 32767, 32767, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HeadlessTest, PixelReadBackIsTheLastWrite) {
    init(1);
    cls(0);
    EXPECT_EQ(getpixel(100, 100), 0);
    putpixel(100, 100, 200);
    putpixel(100, 100, 201);
    EXPECT_EQ(getpixel(100, 100), 201);
}

TEST_F(HeadlessTest, UnknownModeIndexWritesNothing) {
    init(0);
    // Only the index is changed after a good mode set, so the sizes and clip limits of mode 0
    // still admit (1, 1) and the unknown index alone stops the write.
    Vesa.gramode = 7;
    putpixel(1, 1, 3);
    EXPECT_STREQ(Vesa.errormsg, "PUTPIXEL CRITICAL ERROR");
    EXPECT_EQ(set_bytes(), 0);
}

TEST_F(HeadlessTest, PixelsBeforeTheModeSetTouchNothing) {
    putpixel(5, 5, 1);
    EXPECT_EQ(set_bytes(), 0) << "the picture has no bytes before the mode set";
    _putpixel(1, 0, 1);
    _putpixel(0, 0, 2);
    EXPECT_EQ(Vesa.buffert[0], 2) << "the general writer clips to (0, 0) and draws into the buffer";
    EXPECT_EQ(set_bytes(), 1);
    // The byte still holds 2 here, so the 0 comes from the bounds test in getpixel and not from
    // the buffer.
    EXPECT_EQ(getpixel(0, 0), 0) << "with no row length, nothing reads as a pixel";
}

TEST_F(HeadlessTest, ClsFillsThePictureAndNothingBeyond) {
    init(4);
    cls(5);
    for (int i = 0; i < 64000; ++i) ASSERT_EQ(Vesa.buffert[i], 5) << i;
    // The picture is 320 * 200 = 64000 bytes, so index 64000 is the first byte cls must leave
    // alone.
    EXPECT_EQ(Vesa.buffert[64000], 0);
    EXPECT_EQ(set_bytes(), 64000);
}

}  // namespace
