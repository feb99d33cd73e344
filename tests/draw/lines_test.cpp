// Lines and rectangle outlines: exact pixel sets, worked out by hand from the stepping
// rule with the slope and intercept rounded to single precision.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "display/lowlevel/module_state.h"
#include "drawing_fixture.h"
#include "tarvelix/tarvelix.h"

using namespace tarvelix;

namespace {

struct LineCase {
    const char* name;
    int x1, y1, x2, y2;
    std::vector<Pixel> pixels;  // every pixel on the 320 x 200 picture
};

void PrintTo(const LineCase& row, std::ostream* out) {
    *out << row.name;
}

class Lines : public Draw320, public ::testing::WithParamInterface<LineCase> {};

TEST_P(Lines, SetExactlyTheirPixels) {
    const LineCase& row = GetParam();
    line(static_cast<std::int16_t>(row.x1), static_cast<std::int16_t>(row.y1),
         static_cast<std::int16_t>(row.x2), static_cast<std::int16_t>(row.y2), 5);
    EXPECT_TRUE(buffer_shows(picture_with(row.pixels, 5)));
    EXPECT_TRUE(rest_of_buffer_untouched());
}

// 0.7 as a float is 0.699999988: without an intercept the row of column 10 is
// trunc(6.99999988) = 6; from (10, 7) the intercept is 2^-23 and that row is exactly 7.
// The steep pair is the same with rows and columns exchanged (10/7 as a float is a little
// more than 10/7, and the intercept through (7, 10) is -2^-22).
const std::vector<Pixel> kSevenTenthsShared = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2},
                                               {5, 3}, {6, 4}, {7, 4}, {8, 5}, {9, 6}};
std::vector<Pixel> with(std::vector<Pixel> pixels, Pixel extra) {
    pixels.push_back(extra);
    return pixels;
}
std::vector<Pixel> transposed(const std::vector<Pixel>& pixels) {
    std::vector<Pixel> result;
    for (const Pixel& p : pixels) result.push_back({p.y, p.x});
    return result;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Lines,
    ::testing::Values(
        LineCase{"single_point", 5, 5, 5, 5, {{5, 5}}},
        LineCase{"vertical_down", 7, 3, 7, 6, {{7, 3}, {7, 4}, {7, 5}, {7, 6}}},
        LineCase{"vertical_up", 7, 6, 7, 3, {{7, 3}, {7, 4}, {7, 5}, {7, 6}}},
        LineCase{"horizontal_right", 3, 9, 6, 9, {{3, 9}, {4, 9}, {5, 9}, {6, 9}}},
        LineCase{"horizontal_left", 6, 9, 3, 9, {{3, 9}, {4, 9}, {5, 9}, {6, 9}}},
        LineCase{"seven_tenths", 0, 0, 10, 7, with(kSevenTenthsShared, {10, 6})},
        LineCase{"seven_tenths_reversed", 10, 7, 0, 0, with(kSevenTenthsShared, {10, 7})},
        LineCase{"ten_sevenths", 0, 0, 7, 10, transposed(with(kSevenTenthsShared, {10, 6}))},
        LineCase{"ten_sevenths_reversed", 7, 10, 0, 0,
                 transposed(with(kSevenTenthsShared, {10, 7}))},
        LineCase{"diagonal_by_rows", 0, 0, 5, 5, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}},
        // Exact slopes of 1/2 and 2 in every octant: row = k n + m, column = (n - m) / k.
        LineCase{"shallow_down_right", 20, 20, 28, 24,
                 {{20, 20}, {21, 20}, {22, 21}, {23, 21}, {24, 22}, {25, 22}, {26, 23}, {27, 23}, {28, 24}}},
        LineCase{"shallow_up_left", 28, 24, 20, 20,
                 {{20, 20}, {21, 20}, {22, 21}, {23, 21}, {24, 22}, {25, 22}, {26, 23}, {27, 23}, {28, 24}}},
        LineCase{"steep_down_right", 20, 20, 24, 28,
                 {{20, 20}, {20, 21}, {21, 22}, {21, 23}, {22, 24}, {22, 25}, {23, 26}, {23, 27}, {24, 28}}},
        LineCase{"steep_up_left", 24, 28, 20, 20,
                 {{20, 20}, {20, 21}, {21, 22}, {21, 23}, {22, 24}, {22, 25}, {23, 26}, {23, 27}, {24, 28}}},
        LineCase{"shallow_up_right", 20, 20, 28, 16,
                 {{20, 20}, {21, 19}, {22, 19}, {23, 18}, {24, 18}, {25, 17}, {26, 17}, {27, 16}, {28, 16}}},
        LineCase{"shallow_down_left", 28, 16, 20, 20,
                 {{20, 20}, {21, 19}, {22, 19}, {23, 18}, {24, 18}, {25, 17}, {26, 17}, {27, 16}, {28, 16}}},
        LineCase{"steep_down_left", 20, 20, 16, 28,
                 {{20, 20}, {19, 21}, {19, 22}, {18, 23}, {18, 24}, {17, 25}, {17, 26}, {16, 27}, {16, 28}}},
        LineCase{"steep_up_right", 16, 28, 20, 20,
                 {{20, 20}, {19, 21}, {19, 22}, {18, 23}, {18, 24}, {17, 25}, {17, 26}, {16, 27}, {16, 28}}},
        // Truncation toward zero: the row of column 1 is trunc(-0.7) = 0, on the picture;
        // floor would give -1 and only (0, 0) would show. Likewise for the steep line.
        LineCase{"negative_rows_truncate_toward_zero", 0, 0, 10, -7, {{0, 0}, {1, 0}}},
        LineCase{"negative_columns_truncate_toward_zero", 0, 0, -7, 10, {{0, 0}, {0, 1}}},
        // The 16-bit extremes: slope 1 and intercept 0, so the picture shows the diagonal.
        LineCase{"extremes", -32768, -32768, 32767, 32767, [] {
                     std::vector<Pixel> diagonal;
                     for (int n = 0; n < 200; ++n) diagonal.push_back({n, n});
                     return diagonal;
                 }()}),
    [](const auto& info) { return std::string(info.param.name); });

class Rectangles : public Draw320 {};

TEST_F(Rectangles, ScreenBorderIsTheOutermostRing) {
    rectangle(0, 0, Vesa.xsize - 1, Vesa.ysize - 1, 15);
    std::vector<Pixel> ring;
    for (int x = 0; x < 320; ++x) ring.insert(ring.end(), {{x, 0}, {x, 199}});
    for (int y = 0; y < 200; ++y) ring.insert(ring.end(), {{0, y}, {319, y}});
    EXPECT_TRUE(buffer_shows(picture_with(ring, 15)));
}

TEST_F(Rectangles, DegenerateOnesAreSingleLines) {
    rectangle(4, 2, 4, 5, 3);
    rectangle(10, 8, 7, 8, 3);
    EXPECT_TRUE(buffer_shows(
        picture_with({{4, 2}, {4, 3}, {4, 4}, {4, 5}, {7, 8}, {8, 8}, {9, 8}, {10, 8}}, 3)));
}

TEST_F(Rectangles, CoordinatesAreNarrowedTo16Bits) {
    rectangle(65536 + 2, 65536 + 3, 4, 5, 6);  // the same as rectangle(2, 3, 4, 5)
    EXPECT_TRUE(buffer_shows(
        picture_with({{2, 3}, {3, 3}, {4, 3}, {4, 4}, {4, 5}, {3, 5}, {2, 5}, {2, 4}}, 6)));
    rectangle(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 6);  // (0, 0) to (-1, -1): one corner shows
    EXPECT_TRUE(buffer_shows(
        picture_with({{2, 3}, {3, 3}, {4, 3}, {4, 4}, {4, 5}, {3, 5}, {2, 5}, {2, 4}, {0, 0}}, 6)));
    EXPECT_TRUE(rest_of_buffer_untouched());
}

// ---- Lines against a plain rendering of their rule, in every state of the display

// The rule as it stands: every step from the smaller to the larger coordinate of the
// stepped axis through putpixel, the slope and intercept in single precision.
void reference_line(int x1, int y1, int x2, int y2, std::uint8_t c) {
    if (x1 == x2) {
        for (int n = std::min(y1, y2); n <= std::max(y1, y2); ++n) putpixel(x1, n, c);
        return;
    }
    if (y1 == y2) {
        for (int n = std::min(x1, x2); n <= std::max(x1, x2); ++n) putpixel(n, y1, c);
        return;
    }
    const float k = static_cast<float>(static_cast<double>(y2 - y1) / (x2 - x1));
    const float m = static_cast<float>(y1 - static_cast<double>(k) * x1);
    if (std::abs(x1 - x2) > std::abs(y1 - y2)) {
        for (int n = std::min(x1, x2); n <= std::max(x1, x2); ++n)
            putpixel(n, static_cast<int>(static_cast<double>(k) * n + m), c);
    } else {
        for (int n = std::min(y1, y2); n <= std::max(y1, y2); ++n)
            putpixel(static_cast<int>((n - static_cast<double>(m)) / k), n, c);
    }
}

struct Segment {
    int x1, y1, x2, y2;
    std::uint8_t c;
};

// Ends anywhere in the 16-bit range, near the picture, or one of each; straight lines too.
std::vector<Segment> random_segments(int count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> far(-32768, 32767), near(-200, 1300), kind(0, 5);
    std::vector<Segment> segments;
    for (int i = 0; i < count; ++i) {
        const auto end = [&] { return kind(random) < 2 ? far(random) : near(random); };
        Segment s{end(), end(), end(), end(), static_cast<std::uint8_t>(1 + i % 255)};
        if (i % 5 == 0) s.x2 = s.x1;
        if (i % 5 == 1) s.y2 = s.y1;
        segments.push_back(s);
    }
    return segments;
}

// Draws the segments with line and with the reference on the same start: the whole
// buffer, past the picture too, comes out the same, and so does the error text.
void expect_lines_as_plain(const std::vector<Segment>& segments) {
    std::vector<std::uint8_t> start(Vesa.buffert, Vesa.buffert + kBufferSize);
    for (const Segment& s : segments) reference_line(s.x1, s.y1, s.x2, s.y2, s.c);
    const std::vector<std::uint8_t> expected(Vesa.buffert, Vesa.buffert + kBufferSize);
    const char* const expected_error = Vesa.errormsg;
    std::memcpy(Vesa.buffert, start.data(), kBufferSize);
    Vesa.errormsg = "NO ERRORS";
    for (const Segment& s : segments) {
        line(static_cast<std::int16_t>(s.x1), static_cast<std::int16_t>(s.y1),
             static_cast<std::int16_t>(s.x2), static_cast<std::int16_t>(s.y2), s.c);
    }
    EXPECT_TRUE(pictures_equal(Vesa.buffert, expected.data(), 1024, 768));
    EXPECT_STREQ(Vesa.errormsg, expected_error);
}

// The display states: each mode, 800 x 600 with clip limits set by hand, 1024 x 768 with
// more rows than the buffer holds, and an index past the mode table (no writer at all).
struct LineState {
    const char* name;
    std::uint8_t mode;
    void (*adjust)();
};

void PrintTo(const LineState& state, std::ostream* out) {
    *out << state.name;
}

class LineStates : public HeadlessTest, public ::testing::WithParamInterface<LineState> {
  protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        init(GetParam().mode);
        if (GetParam().adjust != nullptr) GetParam().adjust();
        Vesa.errormsg = "NO ERRORS";
    }
};

TEST_P(LineStates, LinesAreThoseOfThePlainRule) {
    expect_lines_as_plain(random_segments(400, 11));
}

INSTANTIATE_TEST_SUITE_P(
    States, LineStates,
    ::testing::Values(LineState{"mode_0", 0, nullptr}, LineState{"mode_1", 1, nullptr},
                      LineState{"mode_2", 2, nullptr}, LineState{"mode_3", 3, nullptr},
                      LineState{"mode_4", 4, nullptr},
                      LineState{"clip_limits_by_hand", 2, [] { setmax(500, 300); }},
                      LineState{"more_rows_than_the_buffer", 3, [] { Vesa.ysize = 1000; }},
                      LineState{"no_writer", 9, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
