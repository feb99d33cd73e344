// The picture's place in the window: the 4:3 shape of the stretched modes, the default
// window size, and the fit with its whole-number enlargement in windows of any size.
#include <gtest/gtest.h>

#include <ostream>

#include "platform/sdl/sdl_view.h"

namespace tarvelix::sdl_machine {
namespace {

TEST(DisplayedSize, StretchedModesAreShownAtFourToThree) {
    const struct {
        Size picture;
        Size shown;
    } cases[] = {
        {{640, 400}, {640, 480}}, {{320, 200}, {320, 240}},   {{640, 480}, {640, 480}},
        {{800, 600}, {800, 600}}, {{1024, 768}, {1024, 768}},
    };
    for (const auto& c : cases) {
        const Size shown = displayed_size(c.picture);
        EXPECT_EQ(shown.width, c.shown.width) << c.picture.width << "x" << c.picture.height;
        EXPECT_EQ(shown.height, c.shown.height) << c.picture.width << "x" << c.picture.height;
    }
}

TEST(DefaultScale, LargestWholeMultipleThatFits) {
    const struct {
        Size shown;
        Size room;
        int scale;
    } cases[] = {
        {{640, 480}, {1856, 1016}, 2},  // a 1920 x 1080 desktop less the decorations
        {{640, 480}, {1920, 1440}, 3},  // exactly three times
        {{640, 480}, {1919, 1440}, 2},  // one column short of three
        {{1024, 768}, {1856, 1016}, 1},
        {{1024, 768}, {800, 600}, 1},   // too small a desktop still gets the picture
        {{320, 240}, {3776, 2096}, 8},  // a 4K desktop
    };
    for (const auto& c : cases) {
        EXPECT_EQ(default_scale(c.shown, c.room), c.scale)
            << c.shown.width << "x" << c.shown.height << " in " << c.room.width << "x"
            << c.room.height;
    }
}

struct LayoutCase {
    const char* name;
    Size picture;
    Size output;
    Rect fit;
    int enlarge_x;
    int enlarge_y;
    bool exact;
};

// Names the case in test listings.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

class PictureLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PictureLayout, FitsCentredWithWholeNumberEnlargement) {
    const LayoutCase& c = GetParam();
    const Layout layout = lay_out(c.picture, c.output);
    EXPECT_EQ(layout.fit.x, c.fit.x);
    EXPECT_EQ(layout.fit.y, c.fit.y);
    EXPECT_EQ(layout.fit.width, c.fit.width);
    EXPECT_EQ(layout.fit.height, c.fit.height);
    EXPECT_EQ(layout.enlarge_x, c.enlarge_x);
    EXPECT_EQ(layout.enlarge_y, c.enlarge_y);
    EXPECT_EQ(is_exact_multiple(layout, c.picture), c.exact);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, PictureLayout,
    ::testing::Values(
        LayoutCase{"same_size", {640, 480}, {640, 480}, {0, 0, 640, 480}, 1, 1, true},
        LayoutCase{"twice", {640, 480}, {1280, 960}, {0, 0, 1280, 960}, 2, 2, true},
        // 640 x 400 shown at 4:3: rows 1.2 times as tall, so never an exact multiple.
        LayoutCase{"stretched", {640, 400}, {640, 480}, {0, 0, 640, 480}, 1, 1, false},
        LayoutCase{"stretched_twice", {640, 400}, {1280, 960}, {0, 0, 1280, 960}, 2, 2, false},
        // A wide window: black borders left and right.
        LayoutCase{"wide", {640, 480}, {1920, 1080}, {240, 0, 1440, 1080}, 2, 2, false},
        // A tall window: black borders above and below.
        LayoutCase{"tall", {800, 600}, {800, 1000}, {0, 200, 800, 600}, 1, 1, true},
        // HiDPI: the output has twice the window's pixels.
        LayoutCase{"hidpi", {1024, 768}, {2048, 1536}, {0, 0, 2048, 1536}, 2, 2, true},
        // Smaller than the picture: no enlargement, only the smooth scaling.
        LayoutCase{"shrunk", {1024, 768}, {512, 400}, {0, 8, 512, 384}, 1, 1, false},
        LayoutCase{"odd_border", {320, 200}, {1281, 960}, {0, 0, 1280, 960}, 4, 4, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvelix::sdl_machine
