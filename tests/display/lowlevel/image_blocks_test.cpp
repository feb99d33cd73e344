// Drawing image blocks with _putimage, capturing them with _GETIMAGE, and GETPART's runs.
#include "display/lowlevel/image_blocks.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "display/lowlevel/module_state.h"
#include "support/headless_fixture.h"
#include "support/picture_check.h"
#include "tarvelix/tarvelix.h"

using namespace tarvelix;

namespace {

// Draws image blocks into the frame buffer, captures them from it and copies runs of it, comparing
// the bytes with results worked out separately in the tests. A block is a 4-byte header, width
// then height with the low byte first, followed by its rows without padding. The fixture selects
// mode 4 before each test, so a screen row takes 320 buffer bytes. Drawing tests start from a
// uniform background, while the tests that compare captured pixels first fill the buffer with a
// pattern of offsets. Some tests instead read the working values, such as rowdwords and bufskip,
// that a call leaves in module state, so they must do so before another call.
constexpr int kWidth = 320;  // mode 4
constexpr int kHeight = 200;
// The remainder of a division by 251 is at most 250, so 255 can stand for a pixel that was never
// drawn.
constexpr std::uint8_t kBackground = 0xFF;  // no image pixel has this colour

// Pixel (i, j) of a test image: differs from its neighbours in both directions, so a
// row drawn from the wrong source offset shows.
std::uint8_t image_pixel(int i, int j) {
    // A step right adds 7 and a step down adds 13, modulo 251. Pixel (35, 1) is 245 + 13 = 258,
    // stored as 7.
    return static_cast<std::uint8_t>((i * 7 + j * 13) % 251);
}

std::vector<std::uint8_t> image_block(int width, int height) {
    // A zero width or height leaves just the 4 header bytes. The cast makes the product a
    // std::size_t rather than an int.
    std::vector<std::uint8_t> block(4 + static_cast<std::size_t>(width) * height);
    block[0] = static_cast<std::uint8_t>(width & 0xFF);
    // A width of 1500 is 0x05DC, stored as 0xDC and then 0x05, so widths above 255 need both
    // bytes.
    block[1] = static_cast<std::uint8_t>(width >> 8);
    block[2] = static_cast<std::uint8_t>(height & 0xFF);
    block[3] = static_cast<std::uint8_t>(height >> 8);
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) block[4 + j * width + i] = image_pixel(i, j);
    return block;
}

// A failed ASSERT in SetUp keeps the test body from running, so no test compares pixels with a
// wrong row length.
class ImageBlocks : public HeadlessTest {
  protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        ASSERT_EQ(init(4), 0);
    }
    // Buffer byte k holds k mod 97, so that every captured pixel tells where it came from.
    static void fill_buffer_with_offsets() {
        // The next row starts 320 bytes on, and 320 mod 97 is 29, so a capture that is one row or
        // one column off gets different values.
        for (int k = 0; k < kBufferSize; ++k) Vesa.buffert[k] = static_cast<std::uint8_t>(k % 97);
    }
};

struct PutCase {
    const char* name;
    int x, y, width, height;
    // The length handed to _putimage, header included. It may be smaller than the block that the
    // test really builds.
    std::size_t block_bytes;  // SIZE_MAX: the default argument
    int rows_drawn;           // rows of the image that reach the buffer at all
};

// Test names and messages show the row by its name, the same in every build.
void PrintTo(const PutCase& row, std::ostream* out) {
    *out << row.name;
}

class PutImageBlock : public ImageBlocks, public ::testing::WithParamInterface<PutCase> {};

// Every pixel of the first rows_drawn rows that lands within 0..319 x 0..199, when the
// corner itself lies on the screen: the rule, pixel by pixel.
std::vector<std::uint8_t> expected_picture(const PutCase& c) {
    // The picture spans the whole buffer, 2457 rows of 320 bytes, and not just the 200 visible
    // rows, so that drawing below the screen is noticed too.
    auto picture = blank_picture(kWidth, kBufferSize / kWidth, kBackground);
    const bool corner_on_screen = c.x >= 0 && c.x < kWidth && c.y >= 0 && c.y < kHeight;
    // An image whose corner is off the screen is dropped whole, not cut. At x = -1 a 30-pixel
    // image draws nothing, though 29 of its columns would fall on the screen.
    if (!corner_on_screen) return picture;
    for (int j = 0; j < c.rows_drawn; ++j)
        for (int i = 0; i < c.width; ++i)
            if (c.x + i < kWidth && c.y + j < kHeight)
                picture[(c.y + j) * kWidth + c.x + i] = image_pixel(i, j);
    return picture;
}

TEST_P(PutImageBlock, DrawsTheVisiblePartWithRowsAligned) {
    const PutCase& c = GetParam();
    std::memset(Vesa.buffert, kBackground, kBufferSize);
    // The block is built at full size even when a shorter length is passed. Rows past that length
    // hold real pixels, so drawing them by mistake would show in the comparison.
    const auto block = image_block(c.width, c.height);
    if (c.block_bytes == SIZE_MAX)
        _putimage(c.x, c.y, block.data());
    else
        _putimage(c.x, c.y, block.data(), c.block_bytes);
    const auto expected = expected_picture(c);
    EXPECT_TRUE(pictures_equal(Vesa.buffert, expected.data(), kWidth, kBufferSize / kWidth));
}

// Rows that are not wholly inside the given length are left out: 35 pixel bytes at width 10 make 3
// rows, and the 5 bytes over are not drawn. ShortBlockCutAtTheBottom meets both limits, since 75
// bytes give 7 rows but from y = 197 only 3 of them are on the screen. At INT_MAX, adding the
// width to the corner would overflow an int.
INSTANTIATE_TEST_SUITE_P(
    Placements, PutImageBlock,
    ::testing::Values(
        PutCase{"FitsAtOrigin", 0, 0, 30, 20, SIZE_MAX, 20},
        PutCase{"Width5", 7, 3, 5, 4, SIZE_MAX, 4},
        // Row widths at each edge of the in-line row copy's pieces.
        PutCase{"Width1", 7, 3, 1, 4, SIZE_MAX, 4}, PutCase{"Width3", 7, 3, 3, 4, SIZE_MAX, 4},
        PutCase{"Width4", 7, 3, 4, 4, SIZE_MAX, 4}, PutCase{"Width7", 7, 3, 7, 4, SIZE_MAX, 4},
        PutCase{"Width8", 7, 3, 8, 4, SIZE_MAX, 4}, PutCase{"Width15", 7, 3, 15, 4, SIZE_MAX, 4},
        PutCase{"Width16", 7, 3, 16, 4, SIZE_MAX, 4}, PutCase{"Width17", 7, 3, 17, 4, SIZE_MAX, 4},
        PutCase{"Width32", 7, 3, 32, 4, SIZE_MAX, 4}, PutCase{"Width33", 7, 3, 33, 4, SIZE_MAX, 4},
        PutCase{"Width48", 7, 3, 48, 4, SIZE_MAX, 4},
        PutCase{"Width155", 7, 3, 155, 4, SIZE_MAX, 4},
        PutCase{"CrossesRightEdge", 310, 40, 25, 20, SIZE_MAX, 20},
        PutCase{"CrossesBottomEdge", 50, 190, 25, 20, SIZE_MAX, 20},
        PutCase{"CrossesBoth", 300, 185, 31, 30, SIZE_MAX, 30},
        PutCase{"LastPixel", 319, 199, 8, 8, SIZE_MAX, 8},
        PutCase{"ExactlyFitsTheScreen", 0, 0, 320, 200, SIZE_MAX, 200},
        PutCase{"WiderThanAnyScreen", 0, 0, 1500, 3, SIZE_MAX, 3},
        PutCase{"CornerLeftOfScreen", -1, 10, 30, 20, SIZE_MAX, 20},
        PutCase{"CornerAboveScreen", 10, -1, 30, 20, SIZE_MAX, 20},
        PutCase{"CornerPastRight", 320, 10, 30, 20, SIZE_MAX, 20},
        PutCase{"CornerPastBottom", 10, 200, 30, 20, SIZE_MAX, 20},
        PutCase{"CornerAtIntMin", INT_MIN, INT_MIN, 30, 20, SIZE_MAX, 20},
        PutCase{"CornerAtIntMax", INT_MAX, INT_MAX, 30, 20, SIZE_MAX, 20},
        PutCase{"WidthZero", 5, 5, 0, 20, SIZE_MAX, 20},
        PutCase{"HeightZero", 5, 5, 20, 0, SIZE_MAX, 0},
        PutCase{"ShortBlockDrawsWholeRowsOnly", 5, 5, 10, 10, 4 + 35, 3},
        PutCase{"ShortBlockCutAtTheBottom", 5, 197, 10, 10, 4 + 75, 7},
        PutCase{"BlockOfExactLength", 5, 5, 10, 10, 4 + 100, 10},
        PutCase{"HeaderOnly", 5, 5, 10, 10, 4, 0},
        PutCase{"ShorterThanItsHeader", 5, 5, 10, 10, 3, 0}),
    [](const ::testing::TestParamInfo<PutCase>& info) { return std::string(info.param.name); });

// From (310, 190), 320 - 310 = 10 columns and 200 - 190 = 10 rows are visible. After each row the
// buffer position skips 320 - 10 = 310 bytes and the image position 25 - 10 = 15. The 10 bytes of
// a row are copied as 2 groups of four and 2 single bytes.
TEST_F(ImageBlocks, PutimageWorkingValuesOfACutImage) {
    const auto block = image_block(25, 20);
    _putimage(310, 190, block.data());
    EXPECT_EQ(blockw, 25);
    EXPECT_EQ(blockh, 20);
    EXPECT_EQ(visw, 10);
    EXPECT_EQ(vish, 10);
    EXPECT_EQ(bufskip, 310u);
    EXPECT_EQ(imgskip, 15u);
    EXPECT_EQ(rowdwords, 2);
    EXPECT_EQ(tailbytes, 2);
}

TEST_F(ImageBlocks, PutimageOfWidth5CopiesOneGroupAndOneByte) {
    const auto block = image_block(5, 3);
    _putimage(0, 0, block.data());
    EXPECT_EQ(rowdwords, 1);
    EXPECT_EQ(tailbytes, 1);
}

// The header of a captured block, and its pixels against the buffer at (x, y).
::testing::AssertionResult captured(const std::uint8_t* block, int x, int y, int width,
                                    int height) {
    // The header is checked before the pixels because the expected width is also the row length
    // used to index the block. The buffer must still hold what was captured, since it is read
    // again here.
    const int w = block[0] | (block[1] << 8), h = block[2] | (block[3] << 8);
    if (w != width || h != height)
        return ::testing::AssertionFailure()
               << "captured " << w << " x " << h << ", expected " << width << " x " << height;
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
            if (block[4 + j * width + i] != Vesa.buffert[(y + j) * kWidth + x + i])
                return ::testing::AssertionFailure() << "pixel (" << i << ", " << j << ")";
    return ::testing::AssertionSuccess();
}

TEST_F(ImageBlocks, GetimageTakesItsCornersInAnyOrder) {
    fill_buffer_with_offsets();
    // Both corners belong to the rectangle, so x from 5 to 10 gives 6 columns and y from 8 to 20
    // gives 13 rows.
    std::vector<std::uint8_t> forward(4 + 6 * 13), backward(4 + 6 * 13), mixed(4 + 6 * 13);
    _GETIMAGE(5, 8, 10, 20, forward.data());
    _GETIMAGE(10, 20, 5, 8, backward.data());
    _GETIMAGE(5, 20, 10, 8, mixed.data());
    EXPECT_TRUE(captured(forward.data(), 5, 8, 6, 13));
    EXPECT_EQ(backward, forward);
    EXPECT_EQ(mixed, forward);
}

struct CaptureCase {
    const char* name;
    int x1, y1, x2, y2;
    int width, height;  // of the captured block, at (x1, y1)
};

// Test names and messages show the row by its name, the same in every build.
void PrintTo(const CaptureCase& row, std::ostream* out) {
    *out << row.name;
}

class GetimageCut : public ImageBlocks, public ::testing::WithParamInterface<CaptureCase> {};

TEST_P(GetimageCut, CutsAtTheRightAndBottomEdges) {
    const CaptureCase& c = GetParam();
    fill_buffer_with_offsets();
    // The block has room for the cut rectangle plus 8 guard bytes. The buffer pattern stays below
    // 97, so a pixel written into the guard cannot pass for 0xAA.
    std::vector<std::uint8_t> block(4 + c.width * c.height + 8, 0xAA);
    _GETIMAGE(c.x1, c.y1, c.x2, c.y2, block.data());
    EXPECT_TRUE(captured(block.data(), c.x1, c.y1, c.width, c.height));
    for (std::size_t i = 4 + c.width * c.height; i < block.size(); ++i)
        EXPECT_EQ(block[i], 0xAA) << "byte " << i << " lies behind the block";
}

// The size stored in the header is the one left after cutting: x from 317 to 329 keeps columns 317
// to 319, a width of 3. In WidthPast16Bits the uncut width is 65539, whose low 16 bits are 3, so
// cutting has to come before the width is reduced to 16 bits. From 0 to INT_MAX the width does not
// even fit an int.
INSTANTIATE_TEST_SUITE_P(
    Rectangles, GetimageCut,
    ::testing::Values(CaptureCase{"OnePixel", 17, 9, 17, 9, 1, 1},
                      CaptureCase{"Width7", 3, 4, 9, 5, 7, 2},
                      CaptureCase{"PastTheRightEdge", 317, 0, 329, 3, 3, 4},
                      CaptureCase{"EndingAtTheRightEdge", 310, 0, 319, 3, 10, 4},
                      CaptureCase{"PastTheBottomEdge", 0, 197, 3, 250, 4, 3},
                      CaptureCase{"EndingAtTheBottomEdge", 0, 190, 3, 199, 4, 10},
                      CaptureCase{"FarCornerAtIntMax", 300, 190, INT_MAX, INT_MAX, 20, 10},
                      CaptureCase{"WidthPast16Bits", 0, 0, 65538, 2, 320, 3},
                      CaptureCase{"FromTheOriginToIntMax", 0, 0, INT_MAX, 0, 320, 1},
                      CaptureCase{"WholeScreen", 0, 0, 319, 199, 320, 200}),
    [](const ::testing::TestParamInfo<CaptureCase>& info) { return std::string(info.param.name); });

// A row of 7 bytes is one group of four and 3 single bytes, and the next row starts 320 - 7 = 313
// bytes further on.
TEST_F(ImageBlocks, GetimageOfWidth7CopiesOneGroupAndThreeBytes) {
    std::vector<std::uint8_t> block(4 + 7 * 2);
    _GETIMAGE(3, 4, 9, 5, block.data());
    EXPECT_EQ(blockw, 7);
    EXPECT_EQ(blockh, 2);
    EXPECT_EQ(rowdwords, 1);
    EXPECT_EQ(tailbytes, 3);
    EXPECT_EQ(bufskip, 313u);
}

TEST_F(ImageBlocks, GetimageWithItsTopLeftCornerOffTheScreenGivesTheEmptyImage) {
    // What counts is the corner after sorting: {10, 10, -1, 20} starts on the screen, but its left
    // edge is -1.
    const int corners[][4] = {{320, 0, 330, 5},         {0, 200, 5, 210},        {-1, 0, 10, 10},
                              {0, -1, 10, 10},          {10, 10, -1, 20},        {INT_MIN, 0, 0, 0},
                              {INT_MAX, 0, INT_MAX, 0}, {0, INT_MIN, 5, INT_MAX}};
    for (const auto& c : corners) {
        std::vector<std::uint8_t> block(16, 0xAA);
        _GETIMAGE(c[0], c[1], c[2], c[3], block.data());
        std::vector<std::uint8_t> expected(16, 0xAA);
        // The empty image is a header of width 0 and height 0. The 12 bytes behind it must keep
        // their filling.
        std::fill(expected.begin(), expected.begin() + 4, 0);
        EXPECT_EQ(block, expected) << c[0] << ", " << c[1] << ", " << c[2] << ", " << c[3];
    }
}

TEST_F(ImageBlocks, GetimageCapturesOnlyTheRowsThatFitTheDestination) {
    fill_buffer_with_offsets();
    // The stated length has room for the header, two rows of 6 bytes and 3 spare bytes, too few
    // for a third row. The last 4 bytes lie beyond that length.
    std::vector<std::uint8_t> block(4 + 2 * 6 + 3 + 4, 0xAA);
    _GETIMAGE(5, 8, 10, 20, block.data(), 4 + 2 * 6 + 3);
    EXPECT_TRUE(captured(block.data(), 5, 8, 6, 2));
    for (std::size_t i = 4 + 2 * 6; i < block.size(); ++i) EXPECT_EQ(block[i], 0xAA) << i;

    std::vector<std::uint8_t> tiny(8, 0xAA);
    _GETIMAGE(5, 8, 10, 20, tiny.data(), 3);
    // The left edge is off the screen, which would call for an empty header, but 3 bytes cannot
    // hold one, so the length takes precedence.
    _GETIMAGE(-5, 8, 10, 20, tiny.data(), 3);
    EXPECT_EQ(tiny, std::vector<std::uint8_t>(8, 0xAA)) << "not even a header fits";
}

TEST_F(ImageBlocks, CapturedBlockDrawsBackTheSamePixels) {
    fill_buffer_with_offsets();
    const std::vector<std::uint8_t> before(Vesa.buffert, Vesa.buffert + kBufferSize);
    // Corners past the right and bottom edges: the block holds columns and rows 290 to the
    // last of each.
    std::vector<std::uint8_t> block(4 + 30 * 30);
    _GETIMAGE(330, 210, 290, 170, block.data());
    // Clearing the buffer ensures that the pixels compared below can only have come from the
    // block.
    std::memset(Vesa.buffert, 0, kBufferSize);
    _putimage(290, 170, block.data(), block.size());
    auto expected = blank_picture(kWidth, kBufferSize / kWidth, 0);
    for (int y = 170; y < kHeight; ++y)
        for (int x = 290; x < kWidth; ++x) expected[y * kWidth + x] = before[y * kWidth + x];
    EXPECT_TRUE(pictures_equal(Vesa.buffert, expected.data(), kWidth, kBufferSize / kWidth));
}

struct PartCase {
    const char* name;
    // Both ends belong to the run, so 10 to 14 is five bytes and a last of first - 1 is an empty
    // run.
    int first, last;
    int copied_from, copied_to;  // destination bytes written: [copied_from, copied_to)
};

// Test names and messages show the row by its name, the same in every build.
void PrintTo(const PartCase& row, std::ostream* out) {
    *out << row.name;
}

class Getpart : public ImageBlocks, public ::testing::WithParamInterface<PartCase> {};

TEST_P(Getpart, CopiesTheRunFromOffsetFirst) {
    const PartCase& c = GetParam();
    fill_buffer_with_offsets();
    std::uint8_t destination[16];
    std::memset(destination, 0xAA, sizeof destination);
    GETPART(c.first, c.last, destination);
    for (int i = 0; i < 16; ++i) {
        const bool written = i >= c.copied_from && i < c.copied_to;
        // Bytes keep their place when the start of a run is cut: for -3 to 2, destination bytes 0
        // to 2 stay untouched and byte 3 receives buffer byte 0. The sum is formed only for
        // written bytes, as INT_MAX - 3 + i would overflow from i = 4.
        const int expected = written ? (c.first + i) % 97 : 0xAA;
        EXPECT_EQ(destination[i], expected) << "destination byte " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, Getpart,
    ::testing::Values(PartCase{"OneByte", 10, 10, 0, 1}, PartCase{"Nothing", 10, 9, 0, 0},
                      PartCase{"FiveBytes", 10, 14, 0, 5}, PartCase{"FromTheStart", 0, 6, 0, 7},
                      PartCase{"LastBeforeFirst", 10, 2, 0, 0},
                      PartCase{"StartingBeforeTheBuffer", -3, 2, 3, 6},
                      PartCase{"WhollyBeforeTheBuffer", -10, -1, 0, 0},
                      PartCase{"AtIntMin", INT_MIN, INT_MIN + 9, 0, 0},
                      PartCase{"EndOfTheBuffer", kBufferSize - 2, kBufferSize + 3, 0, 2},
                      PartCase{"PastTheBuffer", kBufferSize, kBufferSize + 5, 0, 0},
                      PartCase{"AtIntMax", INT_MAX - 3, INT_MAX, 0, 0}),
    [](const ::testing::TestParamInfo<PartCase>& info) { return std::string(info.param.name); });

// The run from 100 to 104 holds 5 bytes, and the destination has exactly that size.
TEST_F(ImageBlocks, GetpartOfFiveBytesIsOneByteAndOneGroup) {
    std::uint8_t destination[5];
    GETPART(100, 104, destination);
    EXPECT_EQ(rowdwords, 1);
    EXPECT_EQ(tailbytes, 1);
}

}  // namespace
