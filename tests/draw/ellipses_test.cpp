// Ellipse and circle outlines: the pixel sets worked out by hand from the two sweeps with
// single-precision intermediates, mirrored into the four quadrants.
#include "draw/ellipses.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>
#include <vector>

#include "display/pixels.h"
#include "drawing_fixture.h"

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

}  // namespace
