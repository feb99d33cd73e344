// Flood fill: 4-connected regions, the edges of the picture, the high-water mark of the
// stack, and the cases where nothing is to be done or the stacks cannot be had.
#include "draw/fill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "display/allocation.h"
#include "display/lowlevel/pixels.h"
#include "drawing_fixture.h"
#include "tarvelix/tarvelix.h"

using namespace tarvelix;

namespace {

// The fill written plainly from its rule, with getpixel, putpixel and a vector for the
// stack: the most entries pending at the top of the loop.
int reference_high_water(int sx, int sy, std::uint8_t c) {
    const std::uint8_t from = getpixel(sx, sy);
    std::vector<std::pair<int, int>> stack;
    auto take = [&](int x, int y) {
        if (getpixel(x, y) != from) return;
        stack.push_back({x, y});
        putpixel(x, y, c);
    };
    auto test_at = [&](int x, int y) {
        if (x + 1 < Vesa.xsize) take(x + 1, y);
        if (y + 1 < Vesa.ysize) take(x, y + 1);
        if (x > 0) take(x - 1, y);
        if (y > 0) take(x, y - 1);
    };
    putpixel(sx, sy, c);
    test_at(sx, sy);
    int high = 0;
    while (!stack.empty()) {
        high = std::max(high, static_cast<int>(stack.size()));
        const auto [x, y] = stack.back();
        stack.pop_back();
        test_at(x, y);
    }
    return high;
}

// The outline of rectangle(9, 9, 13, 11), round a corridor of three pixels in row 10.
std::vector<Pixel> corridor_walls() {
    return {{9, 9},   {10, 9},  {11, 9},  {12, 9},  {13, 9}, {9, 11},
            {10, 11}, {11, 11}, {12, 11}, {13, 11}, {9, 10}, {13, 10}};
}

TEST_F(Draw320, EmptyPictureIsFilledWholeWithTheStackBelowThePixelCount) {
    EXPECT_EQ(fill(100, 50, 1), 0);
    EXPECT_TRUE(buffer_shows(blank_picture(320, 200, 1)));
    EXPECT_TRUE(rest_of_buffer_untouched());
    EXPECT_EQ(sco, 0);
    EXPECT_EQ(stack_x, nullptr);
    EXPECT_EQ(stack_y, nullptr);
    EXPECT_EQ(fc, 1);
    EXPECT_EQ(sc, 0);
    EXPECT_GT(scomax, 0);
    EXPECT_LT(scomax, 64000);
    const int filled_high_water = scomax;
    cls(0);
    EXPECT_EQ(reference_high_water(100, 50, 1), filled_high_water);
}

TEST_F(Draw320, HighWaterMarkIsKeptAcrossFills) {
    // A corridor of three pixels entered in the middle: the right and left neighbours are
    // pending together once, so the mark is 2.
    rectangle(9, 9, 13, 11, 3);
    EXPECT_EQ(fill(11, 10, 5), 0);
    EXPECT_EQ(scomax, 2);
    EXPECT_EQ(fill(200, 100, 6), 0);
    const int large = scomax;
    EXPECT_GT(large, 2);
    EXPECT_EQ(fill(11, 10, 7), 0);
    EXPECT_EQ(scomax, large);
}

// ---- The fill against the plain rendering, on many shapes of region

constexpr std::uint8_t kWall = 15;

int random_below(std::mt19937& random, int limit) {
    return std::uniform_int_distribution<int>(0, limit - 1)(random);
}

void draw_random_lines(std::mt19937& random, int count) {
    for (int i = 0; i < count; ++i)
        line(static_cast<std::int16_t>(random_below(random, Vesa.xsize)),
             static_cast<std::int16_t>(random_below(random, Vesa.ysize)),
             static_cast<std::int16_t>(random_below(random, Vesa.xsize)),
             static_cast<std::int16_t>(random_below(random, Vesa.ysize)), kWall);
}

void draw_noise(std::mt19937& random, double density) {
    std::bernoulli_distribution wall(density);
    for (int y = 0; y < Vesa.ysize; ++y)
        for (int x = 0; x < Vesa.xsize; ++x)
            if (wall(random)) putpixel(x, y, kWall);
}

// Square rings of walls two pixels apart, each open next to its top-left corner: a
// corridor a pixel wide winding inwards.
void draw_spiral(std::mt19937&) {
    int left = 0, top = 0, right = Vesa.xsize - 1, bottom = Vesa.ysize - 1;
    while (right - left > 4 && bottom - top > 4) {
        line(left, top, right, top, kWall);
        line(right, top, right, bottom, kWall);
        line(right, bottom, left, bottom, kWall);
        line(left, bottom, left, top + 2, kWall);
        left += 2;
        top += 2;
        right -= 2;
        bottom -= 2;
    }
}

// Walls down the columns, one to three pixels apart, each with a few openings.
void draw_combs(std::mt19937& random) {
    for (int x = 1 + random_below(random, 3); x < Vesa.xsize; x += 2 + random_below(random, 3)) {
        line(x, 0, x, Vesa.ysize - 1, kWall);
        for (int opening = 0; opening < 3; ++opening)
            putpixel(x, random_below(random, Vesa.ysize), 0);
    }
}

// Walls on every pixel of odd column and odd row, and on a random half of the pixels
// between two of them: corridors a pixel wide with dead ends and pockets.
void draw_lattice(std::mt19937& random) {
    for (int y = 0; y < Vesa.ysize; ++y)
        for (int x = 0; x < Vesa.xsize; ++x)
            if ((x % 2 == 1 && y % 2 == 1) || ((x + y) % 2 == 1 && random_below(random, 2) == 0))
                putpixel(x, y, kWall);
}

// Rows of walls with gaps, so that the fill runs along rows as much as down columns.
void draw_rows(std::mt19937& random) {
    for (int y = 1 + random_below(random, 3); y < Vesa.ysize; y += 2 + random_below(random, 4)) {
        line(0, y, Vesa.xsize - 1, y, kWall);
        for (int opening = 0; opening < 4; ++opening)
            putpixel(random_below(random, Vesa.xsize), y, 0);
    }
}

// Filled bars scattered over the picture: open areas with obstacles touching the edges.
void draw_blocks(std::mt19937& random) {
    for (int i = 0; i < 40; ++i) {
        const int x = random_below(random, Vesa.xsize), y = random_below(random, Vesa.ysize);
        const int w = 1 + random_below(random, 40), h = 1 + random_below(random, 40);
        for (int row = y; row < std::min(y + h, Vesa.ysize); ++row)
            line(x, row, std::min(x + w, Vesa.xsize - 1), row, kWall);
    }
}

struct Shape {
    const char* name;
    void (*draw)(std::mt19937&);
};

void PrintTo(const Shape& row, std::ostream* out) {
    *out << row.name;
}

// Fills from (sx, sy) in colour c as the plain rendering does, on a copy of the picture,
// then with fill on the picture itself: the same picture, the same high-water mark.
void expect_fill_as_plain(int sx, int sy, std::uint8_t c) {
    const std::vector<std::uint8_t> before(Vesa.buffert, Vesa.buffert + Vesa.bufsize);
    const int expected_high_water = reference_high_water(sx, sy, c);
    const std::vector<std::uint8_t> expected(Vesa.buffert, Vesa.buffert + Vesa.bufsize);
    std::copy(before.begin(), before.end(), Vesa.buffert);
    scomax = 0;
    ASSERT_EQ(fill(sx, sy, c), 0);
    EXPECT_EQ(scomax, expected_high_water) << "from (" << sx << ", " << sy << ")";
    EXPECT_TRUE(pictures_equal(Vesa.buffert, expected.data(), Vesa.xsize, Vesa.ysize))
        << "from (" << sx << ", " << sy << ")";
    EXPECT_EQ(sco, 0);
}

// Several pictures of the shape, each filled from random start points in turn (walls and
// regions filled before included), each fill in a colour other than its start's.
void expect_fills_as_plain(const Shape& shape, int pictures, int starts) {
    std::mt19937 random(7);
    for (int picture = 0; picture < pictures; ++picture) {
        cls(0);
        shape.draw(random);
        for (int start = 0; start < starts; ++start) {
            const int x = random_below(random, Vesa.xsize), y = random_below(random, Vesa.ysize);
            std::uint8_t c = static_cast<std::uint8_t>(1 + start);
            if (c == getpixel(x, y)) ++c;
            SCOPED_TRACE(std::string(shape.name) + ", picture " + std::to_string(picture));
            expect_fill_as_plain(x, y, c);
        }
    }
}

const Shape kShapes[] = {
    {"empty", [](std::mt19937&) {}},
    {"few_lines", [](std::mt19937& r) { draw_random_lines(r, 10); }},
    {"maze_of_lines", [](std::mt19937& r) { draw_random_lines(r, 200); }},
    {"sparse_noise", [](std::mt19937& r) { draw_noise(r, 0.1); }},
    {"dense_noise", [](std::mt19937& r) { draw_noise(r, 0.4); }},
    {"spiral", draw_spiral},
    {"combs", draw_combs},
    {"lattice", draw_lattice},
    {"rows", draw_rows},
    {"blocks", draw_blocks},
};

class FillShapes : public Draw320, public ::testing::WithParamInterface<Shape> {};

TEST_P(FillShapes, PaintLikeThePlainFillWithTheSameHighWaterMark) {
    expect_fills_as_plain(GetParam(), 3, 6);
}

INSTANTIATE_TEST_SUITE_P(Shapes, FillShapes, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

using Draw1024 = DrawingTest<3>;

// The largest picture, whose rows are a power of two long, on the shapes of the benchmarks.
TEST_F(Draw1024, EmptyPictureAndMazeFillLikeThePlainFill) {
    expect_fills_as_plain(kShapes[0], 1, 2);
    expect_fills_as_plain(kShapes[2], 1, 3);
}

using Draw800 = DrawingTest<2>;

// The one mode whose pixel writer goes through clipx, clipy and scanline.
TEST_F(Draw800, MazeFillsLikeThePlainFill) {
    expect_fills_as_plain(kShapes[2], 1, 3);
}

// Sizes set by hand that claim more rows than the buffer holds: the fill paints the rows
// it holds and nothing of the state behind them.
TEST_F(Draw1024, MoreRowsThanTheBufferHoldsPaintOnlyTheBuffer) {
    Vesa.ysize = 1000;
    const std::vector<std::uint8_t> rgb(Vesa.rgb, Vesa.rgb + sizeof Vesa.rgb);
    const std::vector<std::uint8_t> loaded(Vesa.loaded_rgb, Vesa.loaded_rgb + sizeof Vesa.rgb);
    const char* const errormsg = Vesa.errormsg;
    EXPECT_EQ(fill(10, 10, 6), 0);
    EXPECT_TRUE(std::all_of(Vesa.buffert, Vesa.buffert + kBufferSize,
                            [](std::uint8_t v) { return v == 6; }));
    EXPECT_EQ(std::vector<std::uint8_t>(Vesa.rgb, Vesa.rgb + sizeof Vesa.rgb), rgb);
    EXPECT_EQ(std::vector<std::uint8_t>(Vesa.loaded_rgb, Vesa.loaded_rgb + sizeof Vesa.rgb),
              loaded);
    EXPECT_EQ(Vesa.errormsg, errormsg);
}

TEST_F(Draw640, LatticeFillsLikeThePlainFill) {
    expect_fills_as_plain(kShapes[7], 1, 4);
}

// Small rooms, some against the picture's edges, with scattered walls inside: the turns,
// pockets and dead ends come close together, and most fills are over in a few pixels.
TEST_F(Draw320, SmallRoomsFillLikeThePlainFill) {
    constexpr int kRooms = 3000;
    constexpr int kSmallestSide = 3, kLargestSide = 14;
    std::mt19937 random(11);
    for (int room = 0; room < kRooms && !HasFailure(); ++room) {
        const int w = kSmallestSide + random_below(random, kLargestSide - kSmallestSide + 1);
        const int h = kSmallestSide + random_below(random, kLargestSide - kSmallestSide + 1);
        const int placement = random_below(random, 3);  // left and top, inside, right and bottom
        const int left = placement == 0 ? 0 : placement == 1 ? 100 : Vesa.xsize - w;
        const int top = placement == 0 ? 0 : placement == 1 ? 50 : Vesa.ysize - h;
        std::bernoulli_distribution wall(random_below(random, 50) / 100.0);
        cls(kWall);
        for (int y = top; y < top + h; ++y)
            for (int x = left; x < left + w; ++x) putpixel(x, y, wall(random) ? kWall : 0);
        const int sx = left + random_below(random, w), sy = top + random_below(random, h);
        putpixel(sx, sy, 0);
        SCOPED_TRACE("room " + std::to_string(room));
        expect_fill_as_plain(sx, sy, 5);
    }
}

struct Room {
    const char* name;
    std::vector<const char*> rows;  // '#' a wall, '.' free; the room's top-left at (0, 0)
    Pixel start;
};

void PrintTo(const Room& row, std::ostream* out) {
    *out << row.name;
}

class FillRooms : public Draw320, public ::testing::WithParamInterface<Room> {};

TEST_P(FillRooms, FillLikeThePlainFill) {
    const Room& room = GetParam();
    cls(kWall);
    for (int y = 0; y < static_cast<int>(room.rows.size()); ++y)
        for (int x = 0; room.rows[y][x] != 0; ++x)
            putpixel(x, y, room.rows[y][x] == '#' ? kWall : 0);
    expect_fill_as_plain(room.start.x, room.start.y, 5);
}

// Rooms in which a column walked down begins its pushes to the right on a pixel that ends
// a run along a row, and walks on for more pixels after it.
INSTANTIATE_TEST_SUITE_P(
    Rooms, FillRooms,
    ::testing::Values(
        Room{"narrow", {"...", ".#.", "...", "..#", "..#", "...", "..#", "..#", "..."}, {2, 1}},
        Room{"wide",
             {"...#....#", ".#.......", ".........", ".....#...", ".........", ".........",
              ".........", "....#....", "..#.....#", ".#..#....", "#...#....", ".#.....#."},
             {7, 5}},
        Room{"tall",
             {"...##", ".#.#.", ".....", "...#.", "..#.#", ".....", "..#.#", "..##.", ".#.#.",
              "....#", ".....", "#....", "....."},
             {2, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Draw640, DiagonalOutlineStopsTheFill) {
    // A diamond of 45-degree lines: its pixels touch only at corners, yet hold the fill.
    line(10, 5, 15, 10, 1);
    line(15, 10, 10, 15, 1);
    line(10, 15, 5, 10, 1);
    line(5, 10, 10, 5, 1);
    EXPECT_EQ(fill(10, 10, 2), 0);
    auto expected = blank_picture(640, 400);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const int distance = std::abs(x - 10) + std::abs(y - 10);
            if (distance <= 5) expected[y * 640 + x] = distance == 5 ? 1 : 2;
        }
    EXPECT_TRUE(buffer_shows(expected));
}

TEST_F(Draw320, EnclosedPixelIsPaintedAlone) {
    // Its four neighbours are walls; the diagonal ones are free but not connected.
    std::vector<Pixel> walls = {{51, 50}, {49, 50}, {50, 51}, {50, 49}};
    for (const Pixel& p : walls) putpixel(p.x, p.y, 3);
    EXPECT_EQ(fill(50, 50, 9), 0);
    auto expected = picture_with(walls, 3);
    expected[50 * 320 + 50] = 9;
    EXPECT_TRUE(buffer_shows(expected));
}

TEST_F(Draw320, EdgesArePaintedAndNothingWrapsRound) {
    // A wall down column 1 splits off column 0. Filling the rest reaches column 319,
    // rows 0 and 199, and must not leak from the end of one row into the next.
    line(1, 0, 1, 199, 3);
    EXPECT_EQ(fill(200, 100, 4), 0);
    auto expected = blank_picture(320, 200);
    for (int y = 0; y < 200; ++y) {
        expected[y * 320 + 1] = 3;
        for (int x = 2; x < 320; ++x) expected[y * 320 + x] = 4;
    }
    EXPECT_TRUE(buffer_shows(expected));
    EXPECT_EQ(fill(0, 199, 5), 0);
    for (int y = 0; y < 200; ++y) expected[y * 320] = 5;
    EXPECT_TRUE(buffer_shows(expected));
    EXPECT_TRUE(rest_of_buffer_untouched());
}

TEST_F(Draw320, StartColourAsFillColourDrawsNothing) {
    rectangle(9, 9, 13, 11, 3);
    const auto before = picture_with(corridor_walls(), 3);
    EXPECT_EQ(fill(11, 10, 0), 0);
    EXPECT_EQ(fill(9, 9, 3), 0);
    EXPECT_TRUE(buffer_shows(before));
}

struct Start {
    const char* name;
    int x, y;
};

void PrintTo(const Start& row, std::ostream* out) {
    *out << row.name;
}

class FillOffThePicture : public Draw320, public ::testing::WithParamInterface<Start> {};

TEST_P(FillOffThePicture, DrawsNothing) {
    EXPECT_EQ(fill(GetParam().x, GetParam().y, 7), 0);
    EXPECT_TRUE(buffer_shows(blank_picture(320, 200)));
    EXPECT_TRUE(rest_of_buffer_untouched());
}

INSTANTIATE_TEST_SUITE_P(Starts, FillOffThePicture,
                         ::testing::Values(Start{"left", -1, 0}, Start{"above", 0, -1},
                                           Start{"right", 320, 0}, Start{"below", 0, 200},
                                           Start{"int_min", INT_MIN, INT_MIN},
                                           Start{"int_max", INT_MAX, INT_MAX}),
                         [](const auto& info) { return std::string(info.param.name); });

void* refuse_all(std::size_t) {
    return nullptr;
}

int allocations_made;
// Grants the first block and refuses the second.
void* refuse_second(std::size_t bytes) {
    return ++allocations_made == 1 ? std::malloc(bytes) : nullptr;
}

TEST_F(Draw320, StacksThatCannotBeHadLeaveThePictureAlone) {
    rectangle(9, 9, 13, 11, 3);
    const auto before = picture_with(corridor_walls(), 3);
    // Both refused, and one granted then one refused (the granted one must go back: the
    // sanitizer build reports it as a leak otherwise).
    for (auto hook : {refuse_all, refuse_second}) {
        allocations_made = 0;
        allocation_hook = hook;
        Vesa.errormsg = "NO ERRORS";
        EXPECT_EQ(fill(11, 10, 5), 1);
        EXPECT_STREQ(Vesa.errormsg, "FILL POINTER ERROR");
        EXPECT_TRUE(buffer_shows(before));
        EXPECT_EQ(stack_x, nullptr);
        EXPECT_EQ(stack_y, nullptr);
        EXPECT_EQ(fc, 5);
        EXPECT_EQ(sc, 0);
    }
}

TEST_F(Draw320, WithoutAPixelWriterOnlyTheErrorIsStored) {
    ASSERT_EQ(init(7), 1);  // no such mode: the 320 x 200 sizes stay
    EXPECT_EQ(fill(5, 5, 1), 0);
    EXPECT_STREQ(Vesa.errormsg, "PUTPIXEL CRITICAL ERROR");
    EXPECT_TRUE(buffer_shows(blank_picture(320, 200)));
}

TEST_F(Draw320, StepsCalledOutsideAFillDoNothing) {
    putpixel(5, 5, 1);
    addstack(3, 4);
    test(5, 5);
    decstack();
    EXPECT_EQ(sco, 0);
    EXPECT_TRUE(buffer_shows(picture_with({{5, 5}}, 1)));

    // Stacks installed by hand have no room the fill knows of: no push, and so no paint.
    std::int16_t xs[8] = {}, ys[8] = {};
    stack_x = xs;
    stack_y = ys;
    sc = 0;
    fc = 3;
    test(5, 5);
    addstack(3, 4);
    EXPECT_EQ(sco, 0);
    stack_x = nullptr;
    stack_y = nullptr;
    EXPECT_TRUE(buffer_shows(picture_with({{5, 5}}, 1)));
}

}  // namespace
