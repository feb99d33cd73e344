// Flood fill: 4-connected regions, the edges of the picture, the high-water mark of the
// stack, and the cases where nothing is to be done or the stacks cannot be had.
#include "draw/fill.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "display/allocation.h"
#include "display/lowlevel/pixels.h"
#include "display/pixels.h"
#include "draw/lines.h"
#include "drawing_fixture.h"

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
}

}  // namespace
