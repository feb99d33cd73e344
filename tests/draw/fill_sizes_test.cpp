// The flood fill on pictures of sizes set by hand: widths and heights that are no multiple
// of the 8, 16 and 64 pixels the fill reads and paints at once, regions against every edge
// of the picture, and pictures as wide or as tall as the buffer and the 16-bit stacks
// allow, each against the plain fill written on a copy of the bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "draw/fill.h"
#include "drawing_fixture.h"
#include "tarvelix/tarvelix.h"

using namespace tarvelix;

namespace {

constexpr std::uint8_t kWall = 15;

struct PlainFill {
    std::vector<std::uint8_t> picture;
    int high_water;  // the most entries pending at the top of its loop
};

// The fill written plainly from its rule on a picture of rows width bytes long.
PlainFill plain_fill(std::vector<std::uint8_t> picture, int width, int height, int sx, int sy,
                     std::uint8_t c) {
    auto pixel = [&](int x, int y) -> std::uint8_t& {
        return picture[static_cast<std::size_t>(y) * width + x];
    };
    const std::uint8_t from = pixel(sx, sy);
    if (from == c) return {picture, 0};
    std::vector<std::pair<int, int>> stack;
    auto take = [&](int x, int y) {
        if (pixel(x, y) != from) return;
        stack.push_back({x, y});
        pixel(x, y) = c;
    };
    auto test_at = [&](int x, int y) {
        if (x + 1 < width) take(x + 1, y);
        if (y + 1 < height) take(x, y + 1);
        if (x > 0) take(x - 1, y);
        if (y > 0) take(x, y - 1);
    };
    pixel(sx, sy) = c;
    test_at(sx, sy);
    int high = 0;
    while (!stack.empty()) {
        high = std::max(high, static_cast<int>(stack.size()));
        const auto [x, y] = stack.back();
        stack.pop_back();
        test_at(x, y);
    }
    return {picture, high};
}

struct Size {
    const char* name;
    int width, height;
};

void PrintTo(const Size& row, std::ostream* out) {
    *out << row.name;
}

class FillSizes : public DrawingTest<3>, public ::testing::WithParamInterface<Size> {};

// Walls at random with the density, in the picture's bytes only; the rest of the buffer
// stays in the start colour 0, so a fill that ran past the picture would paint it.
void draw_walls(std::mt19937& random, int width, int height, double density) {
    std::fill(Vesa.buffert, Vesa.buffert + kBufferSize, 0);
    std::bernoulli_distribution wall(density);
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i)
        if (wall(random)) Vesa.buffert[i] = kWall;
}

TEST_P(FillSizes, FillLikeThePlainFillAndTouchNothingElse) {
    const Size& size = GetParam();
    Vesa.xsize = size.width;
    Vesa.ysize = size.height;
    const std::size_t bytes = static_cast<std::size_t>(size.width) * size.height;
    std::mt19937 random(5);
    for (const double density : {0.0, 0.2, 0.45}) {
        draw_walls(random, size.width, size.height, density);
        // The corners, then two places at random.
        std::vector<std::pair<int, int>> starts = {{0, 0}, {size.width - 1, size.height - 1}};
        for (int i = 0; i < 2; ++i)
            starts.push_back({std::uniform_int_distribution<int>(0, size.width - 1)(random),
                              std::uniform_int_distribution<int>(0, size.height - 1)(random)});
        std::uint8_t c = 1;
        for (const auto& [sx, sy] : starts) {
            SCOPED_TRACE("density " + std::to_string(density) + " from (" + std::to_string(sx) +
                         ", " + std::to_string(sy) + ")");
            if (c == Vesa.buffert[static_cast<std::size_t>(sy) * size.width + sx]) ++c;
            const PlainFill expected = plain_fill({Vesa.buffert, Vesa.buffert + bytes}, size.width,
                                                  size.height, sx, sy, c);
            scomax = 0;
            ASSERT_EQ(fill(sx, sy, c), 0);
            EXPECT_EQ(scomax, expected.high_water);
            EXPECT_TRUE(std::equal(expected.picture.begin(), expected.picture.end(), Vesa.buffert));
            EXPECT_TRUE(std::all_of(Vesa.buffert + bytes, Vesa.buffert + kBufferSize,
                                    [](std::uint8_t v) { return v == 0; }))
                << "the bytes after the picture are untouched";
            ++c;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, FillSizes,
                         ::testing::Values(Size{"one_pixel", 1, 1}, Size{"one_column", 1, 700},
                                           Size{"one_row", 700, 1}, Size{"w7_h65", 7, 65},
                                           Size{"w9_h63", 9, 63}, Size{"w17_h129", 17, 129},
                                           Size{"w33_h64", 33, 64}, Size{"w100_h200", 100, 200},
                                           Size{"w333_h130", 333, 130}, Size{"w1023_h5", 1023, 5},
                                           Size{"w4000_h196", 4000, 196}, Size{"widest", 32768, 24},
                                           Size{"tallest", 24, 32768}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
