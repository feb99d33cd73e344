// Ellipse and circle outlines: the pixel sets worked out by hand from the two sweeps with
// single-precision intermediates, mirrored into the four quadrants.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "display/lowlevel/module_state.h"
#include "drawing_fixture.h"
#include "tarvelix/tarvelix.h"

using namespace tarvelix;

namespace {

constexpr int kCentreX = 40;
constexpr int kCentreY = 30;

struct Outline {
    const char* name;
    int xa, ya;
    std::vector<Pixel> quadrant;  // offsets (x, y) >= 0 from the centre
};

void PrintTo(const Outline& row, std::ostream* out) {
    *out << row.name;
}

// The quadrant's offsets mirrored round the centre.
std::vector<Pixel> mirrored(const std::vector<Pixel>& quadrant) {
    std::vector<Pixel> pixels;
    for (const Pixel& p : quadrant)
        for (int sx : {1, -1})
            for (int sy : {1, -1}) pixels.push_back({kCentreX + sx * p.x, kCentreY + sy * p.y});
    return pixels;
}

class Outlines : public Draw320, public ::testing::WithParamInterface<Outline> {};

TEST_P(Outlines, SetExactlyTheMirroredQuadrant) {
    const Outline& row = GetParam();
    if (row.xa == row.ya)
        circle(kCentreX, kCentreY, row.xa, 9);
    else
        ellipse(kCentreX, kCentreY, row.xa, row.ya, 9);
    EXPECT_TRUE(buffer_shows(picture_with(mirrored(row.quadrant), 9)));
}

// ellipse 3 x 2, columns: n = 1 gives sqrt(1 - 1/9) * 2 + 0.5 = 2.39, n = 2 gives
// sqrt(1 - 4/9) * 2 + 0.5 = 1.99; rows: n = 1 gives sqrt(3/4) * 3 + 0.5 = 3.10.
// circle 5: columns 1 to 4 give 5.40, 5.08, 4.50, 3.50 (the last two a hair below in
// single precision), rows the same.
INSTANTIATE_TEST_SUITE_P(
    Examples, Outlines,
    ::testing::Values(Outline{"circle_1", 1, 1, {{0, 1}, {1, 0}}},
                      Outline{"ellipse_3_2", 3, 2, {{0, 2}, {1, 2}, {2, 1}, {3, 0}, {3, 1}}},
                      Outline{"ellipse_1_3", 1, 3, {{0, 3}, {1, 2}, {1, 1}, {1, 0}}},
                      Outline{"circle_5",
                              5,
                              5,
                              {{0, 5}, {1, 5}, {2, 5}, {3, 4}, {4, 3}, {5, 2}, {5, 1}, {5, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Draw320, EllipseWithoutPositiveRadiiDrawsNothing) {
    ellipse(40, 30, 0, 5, 9);
    ellipse(40, 30, 5, -1, 9);
    ellipse(40, 30, INT_MIN, 5, 9);
    circle(40, 30, 0, 9);
    EXPECT_TRUE(buffer_shows(blank_picture(320, 200)));
}

TEST_F(Draw320, EllipseAlwaysSetsItsFourExtremePoints) {
    const int radii[][2] = {{7, 13}, {50, 20}, {99, 99}, {159, 3}};
    for (const auto& r : radii) {
        cls(0);
        ellipse(160, 100, r[0], r[1], 2);
        EXPECT_EQ(Vesa.buffert[100 * 320 + 160 + r[0]], 2) << r[0] << " x " << r[1];
        EXPECT_EQ(Vesa.buffert[100 * 320 + 160 - r[0]], 2) << r[0] << " x " << r[1];
        EXPECT_EQ(Vesa.buffert[(100 + r[1]) * 320 + 160], 2) << r[0] << " x " << r[1];
        EXPECT_EQ(Vesa.buffert[(100 - r[1]) * 320 + 160], 2) << r[0] << " x " << r[1];
    }
}

TEST_F(Draw320, EllipseWithoutAPixelWriterOnlyStoresTheError) {
    ASSERT_EQ(init(7), 1);  // no such mode
    ellipse(-5000, -5000, 10, 10, 4);
    EXPECT_STREQ(Vesa.errormsg, "PUTPIXEL CRITICAL ERROR");
    EXPECT_TRUE(buffer_shows(blank_picture(320, 200)));
}

TEST_F(Draw320, HugeEllipsesEndAndStayOnTheBuffer) {
    ellipse(INT_MAX, INT_MAX, INT_MAX, INT_MAX, 4);
    ellipse(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 4);
    ellipse(160, 100, INT_MAX, INT_MAX, 4);
    EXPECT_TRUE(rest_of_buffer_untouched());
    // Far to the left, reaching just onto the picture: its right extreme point shows.
    ellipse(-1000000000, 100, 1000000160, 50, 4);
    EXPECT_EQ(Vesa.buffert[100 * 320 + 160], 4);
    EXPECT_TRUE(rest_of_buffer_untouched());
}

// ---- The outline against a plain rendering of its rule, in every mode

void set_mirrored(int x1, int y1, int x, int y, std::uint8_t col) {
    putpixel(x1 + x, y1 + y, col);
    putpixel(x1 - x, y1 + y, col);
    putpixel(x1 + x, y1 - y, col);
    putpixel(x1 - x, y1 - y, col);
}

// The two sweeps as the rule states them, every intermediate stored in a float, every
// point through putpixel. The column steps below first_column put all four points left
// of the picture and are left out.
void reference_ellipse(int x1, int y1, int xa, int ya, std::uint8_t col, int first_column = 0) {
    if (xa <= 0 || ya <= 0) return;
    for (int n = first_column; n <= xa; ++n) {
        volatile float tmp = static_cast<float>(n);
        tmp = static_cast<float>(static_cast<double>(tmp) / xa);
        tmp = static_cast<float>(1.0 - static_cast<double>(tmp) * tmp);
        tmp = static_cast<float>(std::sqrt(static_cast<double>(tmp)) * ya + 0.5);
        set_mirrored(x1, y1, n, static_cast<int>(tmp), col);
    }
    for (int n = 0; n <= ya; ++n) {
        volatile float tmp = static_cast<float>(static_cast<double>(n) / ya);
        tmp = static_cast<float>(1.0 - static_cast<double>(tmp) * tmp);
        tmp = static_cast<float>(std::sqrt(static_cast<double>(tmp)) * xa + 0.5);
        set_mirrored(x1, y1, static_cast<int>(tmp), n, col);
    }
}

struct Call {
    int x1, y1, xa, ya;
    std::uint8_t col;
};

// Outlines round centres on the picture and up to 300 pixels off each edge, radii up to
// 400, each in its own colour.
std::vector<Call> random_calls(int count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> column(-300, Vesa.xsize + 300), row(-300, Vesa.ysize + 300),
        radius(1, 400);
    std::vector<Call> calls;
    for (int i = 0; i < count; ++i) {
        const int x = column(random), y = row(random), xa = radius(random);
        calls.push_back({x, y, xa, radius(random), static_cast<std::uint8_t>(1 + i % 255)});
    }
    return calls;
}

// Draws the calls with ellipse and with the reference on the same start: the whole
// buffer, past the picture too, comes out the same.
void expect_outlines_as_plain(const std::vector<Call>& calls) {
    std::vector<std::uint8_t> start(Vesa.buffert, Vesa.buffert + kBufferSize);
    for (const Call& c : calls) reference_ellipse(c.x1, c.y1, c.xa, c.ya, c.col);
    const std::vector<std::uint8_t> expected(Vesa.buffert, Vesa.buffert + kBufferSize);
    std::memcpy(Vesa.buffert, start.data(), kBufferSize);
    for (const Call& c : calls) ellipse(c.x1, c.y1, c.xa, c.ya, c.col);
    EXPECT_TRUE(pictures_equal(Vesa.buffert, expected.data(), 1024, 768));
}

class EllipseModes : public HeadlessTest, public ::testing::WithParamInterface<int> {
  protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        ASSERT_EQ(init(static_cast<std::uint8_t>(GetParam())), 0);
    }
};

TEST_P(EllipseModes, OutlinesAreThoseOfThePlainRule) {
    expect_outlines_as_plain(random_calls(300, 5 + GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Modes, EllipseModes, ::testing::Values(0, 1, 2, 3, 4),
                         [](const auto& info) { return "mode_" + std::to_string(info.param); });

// Horizontal radii past 2^24, where the steps are not all exact as floats: the column
// sweep rounds n to a float and divides it by the radius as it is. Each centre lies so
// far left that only the right end of the outline is on the picture, where the tall
// vertical radius makes the rounding show.
TEST_F(Draw320, EllipsesWithRadiiBeyondFloatPrecisionKeepTheirRounding) {
    const int radii[] = {(1 << 24) + 1, (1 << 25) + 3, (1 << 30) + 7};
    for (const int xa : radii) {
        const int x1 = 160 - xa;
        std::memset(Vesa.buffert, 0, kBufferSize);
        reference_ellipse(x1, 100, xa, 30000, 6, -x1);
        const std::vector<std::uint8_t> expected(Vesa.buffert, Vesa.buffert + kBufferSize);
        std::memset(Vesa.buffert, 0, kBufferSize);
        ellipse(x1, 100, xa, 30000, 6);
        EXPECT_TRUE(pictures_equal(Vesa.buffert, expected.data(), 1024, 768)) << xa;
    }
}

// The 800 x 600 writer clips at clipx and clipy and steps rows by scanline, whatever they
// were set to.
TEST_F(HeadlessTest, EllipsesFollowTheClipLimitsSetByHand) {
    ASSERT_EQ(init(2), 0);
    setmax(500, 300);
    expect_outlines_as_plain(random_calls(100, 3));
}

// More rows than the buffer holds at 1024 a row: the writer leaves the rows past the
// buffer alone, and so does every outline.
TEST_F(HeadlessTest, EllipsesStayInTheBufferWithMoreRowsThanItHolds) {
    ASSERT_EQ(init(3), 0);
    Vesa.ysize = 1000;
    const std::vector<std::uint8_t> rgb(Vesa.rgb, Vesa.rgb + sizeof Vesa.rgb);
    const std::vector<std::uint8_t> loaded(Vesa.loaded_rgb, Vesa.loaded_rgb + sizeof Vesa.rgb);
    const char* const errormsg = Vesa.errormsg;
    expect_outlines_as_plain({{512, 760, 300, 200, 7}, {100, 780, 150, 10, 9}});
    EXPECT_EQ(Vesa.buffert[760 * 1024 + 512 + 300], 7);
    EXPECT_EQ(std::vector<std::uint8_t>(Vesa.rgb, Vesa.rgb + sizeof Vesa.rgb), rgb);
    EXPECT_EQ(std::vector<std::uint8_t>(Vesa.loaded_rgb, Vesa.loaded_rgb + sizeof Vesa.rgb),
              loaded);
    EXPECT_EQ(Vesa.errormsg, errormsg);
}

}  // namespace
