// Filled bars and horizontal spans of the low-level module, in 320 x 200: exact areas,
// clipping, and the scratch values a bar leaves behind.
#include "display/lowlevel/bars.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "display/lowlevel/module_state.h"
#include "support/headless_fixture.h"
#include "support/picture_check.h"
#include "tarvelix/tarvelix.h"

using namespace tarvelix;

namespace {

// Mode 4 is 320 x 200, so a row is 320 bytes and pixel (x, y) is byte y * 320 + x of the buffer.
constexpr int kWidth = 320;
constexpr int kHeight = 200;

// Sets mode 4 before each test, so the clip limits are column 319 and row 199. The helpers compare
// the whole buffer with a picture that starts blank, so a stray pixel fails a test just as a
// missing one does.
class Bars : public HeadlessTest {
  protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        // A fatal failure here makes GoogleTest skip the test body, so no bar is drawn with the
        // geometry of another mode.
        ASSERT_EQ(init(4), 0);
    }

    // The picture with columns left..right of rows top..bottom (inclusive) in colour.
    static std::vector<std::uint8_t> filled(int left, int top, int right, int bottom,
                                            std::uint8_t colour) {
        // There is no clipping or ordering here: callers pass corners already sorted and cut to
        // the screen, because a column of 320 or more would land in the next row or past the
        // vector.
        auto picture = blank_picture(kWidth, kHeight);
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) picture[y * kWidth + x] = colour;
        return picture;
    }

    // Checks in two steps: the bytes behind the 64000 of the picture must all be zero, then the
    // picture itself is compared. A bar that runs on below row 199 is caught by the first step.
    static ::testing::AssertionResult buffer_shows(const std::vector<std::uint8_t>& expected) {
        for (int i = kWidth * kHeight; i < kBufferSize; ++i)
            if (Vesa.buffert[i] != 0)
                return ::testing::AssertionFailure() << "byte " << i << " past the picture written";
        return pictures_equal(Vesa.buffert, expected.data(), kWidth, kHeight);
    }
};

class BarWidths : public Bars, public ::testing::WithParamInterface<int> {};

// Widths without a whole 4-byte group, and with a group and a tail byte.
TEST_P(BarWidths, FillOnlyTheirColumnsAndRecordTheBlock) {
    const int width = GetParam();
    // Both corners belong to the bar, hence the - 1. Width 5 covers columns 10 to 14 and must give
    // one group, one tail byte and a bufskip of 315.
    bar(10, 3, static_cast<std::int16_t>(10 + width - 1), 6, 7);
    EXPECT_TRUE(buffer_shows(filled(10, 3, 10 + width - 1, 6, 7)));
    // The block address is that of the top left pixel, here byte 3 * 320 + 10 = 970.
    EXPECT_EQ(blockaddr, Vesa.buffert + 3 * kWidth + 10);
    EXPECT_EQ(blockw, width);
    EXPECT_EQ(blockh, 4);
    EXPECT_EQ(rowdwords, width / 4);
    EXPECT_EQ(tailbytes, width % 4);
    // bufskip is the way from the end of one row of the bar to the start of its next row, so width
    // and bufskip add up to 320.
    EXPECT_EQ(bufskip, static_cast<std::uint32_t>(kWidth - width));
}

// 1 to 3 have tail bytes only, 4 is a group with no tail, 5 adds a tail byte to one group, and 9
// repeats the group.
INSTANTIATE_TEST_SUITE_P(Widths, BarWidths, ::testing::Values(1, 2, 3, 4, 5, 9));

struct Corners {
    const char* name;
    std::int16_t x1, y1, x2, y2;
};

void PrintTo(const Corners& row, std::ostream* out) {
    *out << row.name;
}

class BarCorners : public Bars, public ::testing::WithParamInterface<Corners> {};

TEST_P(BarCorners, AnyOrderFillsTheSameArea) {
    const Corners& c = GetParam();
    bar(c.x1, c.y1, c.x2, c.y2, 4);
    EXPECT_TRUE(buffer_shows(filled(12, 4, 20, 9, 4)));
}

INSTANTIATE_TEST_SUITE_P(Orders, BarCorners,
                         ::testing::Values(Corners{"top_left_first", 12, 4, 20, 9},
                                           Corners{"bottom_right_first", 20, 9, 12, 4},
                                           Corners{"top_right_first", 20, 4, 12, 9},
                                           Corners{"bottom_left_first", 12, 9, 20, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Bars, ZeroPointsBarFillsTwoColumns) {
    // The x values come in falling order and both ends count: columns 0 and 1, rows 0 to 10.
    bar(1, 0, 0, 10, 9);
    EXPECT_TRUE(buffer_shows(filled(0, 0, 1, 10, 9)));
}

TEST_F(Bars, IsCutAtTheRightAndBottomEdges) {
    bar(310, 190, 400, 300, 3);
    EXPECT_TRUE(buffer_shows(filled(310, 190, 319, 199, 3)));
    // blockw and blockh hold the size after the cut: 310 to 319 and 190 to 199 are 10 each, not
    // the 91 x 111 asked for.
    EXPECT_EQ(blockw, 10);
    EXPECT_EQ(blockh, 10);
    // Uncut, this bar would be 32768 wide, one more than a signed 16-bit value holds. It covers
    // the first bar in the same colour, so the buffer need not be cleared in between.
    bar(0, 0, 32767, 32767, 3);
    EXPECT_TRUE(buffer_shows(filled(0, 0, 319, 199, 3)));
}

// Rows filled whole lie end to end in the buffer: exactly they are filled, no byte more.
TEST_F(Bars, AcrossWholeRowsFillsExactlyThoseRows) {
    // With width 320 nothing is skipped between rows, so the bar is one run of 1600 bytes, from
    // byte 1600 to byte 3199.
    bar(0, 5, kWidth - 1, 9, 6);
    EXPECT_TRUE(buffer_shows(filled(0, 5, kWidth - 1, 9, 6)));
    EXPECT_EQ(blockh, 5);
    EXPECT_EQ(bufskip, 0u);
}

class BarOffTheScreen : public Bars, public ::testing::WithParamInterface<Corners> {};

// Not cut on the left or at the top: the whole bar is dropped.
TEST_P(BarOffTheScreen, IsDroppedWhole) {
    const Corners& c = GetParam();
    bar(c.x1, c.y1, c.x2, c.y2, 8);
    EXPECT_TRUE(buffer_shows(blank_picture(kWidth, kHeight)));
}

// left_given_second has its negative column in the second corner, so the test for the left edge
// has to look at the sorted corners. right_of_clipx and below_clipy start one past the last column
// and row.
INSTANTIATE_TEST_SUITE_P(Corners, BarOffTheScreen,
                         ::testing::Values(Corners{"left_of_column_0", -1, 5, 10, 10},
                                           Corners{"above_row_0", 5, -1, 10, 10},
                                           Corners{"right_of_clipx", 320, 5, 330, 10},
                                           Corners{"below_clipy", 5, 200, 10, 210},
                                           Corners{"left_given_second", 10, 10, -1, 5},
                                           Corners{"extremes", -32768, -32768, 32767, 32767}),
                         [](const auto& info) { return std::string(info.param.name); });

struct Span {
    const char* name;
    std::int16_t xa, xb, y;
    int left, right;  // the columns filled in row y; left > right: nothing
};

void PrintTo(const Span& row, std::ostream* out) {
    *out << row.name;
}

class Spans : public Bars, public ::testing::WithParamInterface<Span> {};

TEST_P(Spans, FillTheirRowBetweenTheEnds) {
    const Span& s = GetParam();
    HORLINE(s.xa, s.xb, s.y, 6);
    auto expected = blank_picture(kWidth, kHeight);
    // For a span that draws nothing, left is 1 and right is 0, so the loop does not run and rows
    // such as -1 or 32767 are never used as an index.
    for (int x = s.left; x <= s.right; ++x) expected[s.y * kWidth + x] = 6;
    EXPECT_TRUE(buffer_shows(expected));
}

// Unlike a bar, a span that starts left of column 0 is cut and not dropped: -5 to 2 fills columns
// 0 to 2. A row outside 0 to 199 draws nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, Spans,
    ::testing::Values(Span{"in_order", 3, 9, 5, 3, 9}, Span{"swapped", 9, 3, 5, 3, 9},
                      Span{"one_pixel", 7, 7, 0, 7, 7}, Span{"last_row", 0, 319, 199, 0, 319},
                      Span{"right_end_cut_at_clipx", 300, 400, 8, 300, 319},
                      Span{"left_end_past_clipx", 320, 400, 8, 1, 0},
                      Span{"left_end_cut_at_0", -5, 2, 8, 0, 2},
                      Span{"both_ends_left_of_0", -9, -2, 8, 1, 0},
                      Span{"extremes", -32768, 32767, 8, 0, 319},
                      Span{"row_above_0", 3, 9, -1, 1, 0}, Span{"row_below_clipy", 3, 9, 200, 1, 0},
                      Span{"row_extreme", 3, 9, 32767, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Bars, SpanRecordsItsGroupsAndTailBytes) {
    HORLINE(9, 3, 5, 6);  // 7 bytes: one group and three single bytes
    EXPECT_EQ(rowdwords, 1);
    EXPECT_EQ(tailbytes, 3);
}

}  // namespace
