// Start layout, scoring, the score screen and the next round.
#include "game/rounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>

#include "game/start.h"
#include "game/steering.h"
#include "game/worm.h"
#include "game_fixture.h"
#include "platform/platform.h"
#include "support/picture_check.h"
#include "tarvelix/headless.h"
#include "tarvelix/tarvelix.h"

using namespace tarvelix;

namespace {

using game_test::board_with_border;
using game_test::buffer_picture;
using game_test::presented_picture;
using game_test::test_palette;
using game_test::write_file;

struct Place {
    int x;
    int y;
};

struct LayoutCase {
    const char* name;
    std::uint8_t mode;
    // Indexed by worm: the four corner worms come first, then the four round the centre.
    Place places[kPlayers];
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

// Worked out by hand from the screen sizes: 10 in from the corners, and a 20-pixel square
// round the centre.
const LayoutCase kLayouts[] = {
    {"640x400",
     0,
     {{10, 10}, {630, 390}, {630, 10}, {10, 390}, {310, 190}, {330, 210}, {310, 210}, {330, 190}}},
    {"640x480",
     1,
     {{10, 10}, {630, 470}, {630, 10}, {10, 470}, {310, 230}, {330, 250}, {310, 250}, {330, 230}}},
    {"800x600",
     2,
     {{10, 10}, {790, 590}, {790, 10}, {10, 590}, {390, 290}, {410, 310}, {390, 310}, {410, 290}}},
    {"1024x768",
     3,
     {{10, 10},
      {1014, 758},
      {1014, 10},
      {10, 758},
      {502, 374},
      {522, 394},
      {502, 394},
      {522, 374}}},
};

// In half turns, in worm order. The corner worms head diagonally inwards, for example worm 0 at
// the top left down and right with 0.25. The inner worms head away from the centre, 4 and 6 to the
// left and 5 and 7 to the right.
const float kStartDirs[kPlayers] = {0.25f, 1.25f, 0.75f, 1.75f, 1.0f, 0.0f, 1.0f, 0.0f};

class StartLayout : public GameTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(StartLayout, PlacesEveryWormAndKeepsTheScores) {
    // The mode has to be set before the layout, because the start places are worked out from its
    // width and height.
    SetUpMode(GetParam().mode);
    for (int n = 0; n < kPlayers; ++n) {
        // Every field gets a value the layout must not leave behind, except points, which differ
        // from worm to worm so that a lost or swapped score shows.
        player[n] = {-1, -1, -1, -1, -1, 99, 7, 1, 1, 40 + n};
    }
    load_start_player_pos();
    for (int n = 0; n < kPlayers; ++n) {
        SCOPED_TRACE(n);
        const Place& place = GetParam().places[n];
        EXPECT_EQ(player[n].x, static_cast<float>(place.x));
        EXPECT_EQ(player[n].y, static_cast<float>(place.y));
        EXPECT_EQ(player[n].ix, place.x);
        EXPECT_EQ(player[n].iy, place.y);
        EXPECT_EQ(player[n].dir, kStartDirs[n]);
        EXPECT_EQ(player[n].col, n + 1);
        EXPECT_EQ(player[n].hole, 0);
        // The layout leaves nobody playing; init_player has to follow it before a round can run.
        EXPECT_EQ(player[n].alive, 0);
        EXPECT_EQ(player[n].active, 0);
        EXPECT_EQ(player[n].points, 40 + n);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, StartLayout, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string("Mode") + info.param.name; });

using Rounds = GameTest;

TEST_F(Rounds, InitPlayerMarksOnlyTheFirstWormsAsPlaying) {
    load_start_player_pos();
    init_player(3);
    for (int n = 0; n < kPlayers; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(player[n].alive, n < 3 ? 1 : 0);
        EXPECT_EQ(player[n].active, n < 3 ? 1 : 0);
    }
    EXPECT_EQ(worms_alive(), 3);
}

TEST_F(Rounds, PointsGoToTheLivingOnly) {
    load_start_player_pos();
    init_player(4);
    // Equal scores to begin with make the change easy to read: worms 0, 2 and 3 rise to 6, while
    // the dead worm 1 and the four that are not playing keep 5.
    for (auto& worm : player) worm.points = 5;
    player[1].alive = 0;
    get_a_point();
    const int expected[kPlayers] = {6, 5, 6, 6, 5, 5, 5, 5};
    for (int n = 0; n < kPlayers; ++n) EXPECT_EQ(player[n].points, expected[n]) << n;
    zero_points();
    for (const auto& worm : player) EXPECT_EQ(worm.points, 0);
}

// The score screen's picture worked out from its rule: a bar per worm from column 1 to
// 2 * points (corners in either order), rows 10n to 10n + 10, cut at the screen's edge, in
// worm order, then the border over them.
std::vector<std::uint8_t> expected_score_screen(const int points[kPlayers]) {
    const int w = Vesa.xsize;
    const int h = Vesa.ysize;
    std::vector<std::uint8_t> picture(static_cast<std::size_t>(w * h), 0);
    for (int n = 0; n < kPlayers; ++n) {
        // With 3 points the bar covers columns 1 to 6. With none the corners swap and it covers
        // columns 0 and 1. With 500 points it would reach column 1000 and is cut at the last
        // column.
        const int left = std::min(1, 2 * points[n]);
        const int right = std::min(std::max(1, 2 * points[n]), w - 1);
        // Neighbouring bars share a row, such as row 10 for worms 0 and 1. Painting in worm order
        // gives the shared pixels to the later worm.
        for (int y = 10 * n; y <= std::min(10 * n + 10, h - 1); ++y) {
            for (int x = left; x <= right; ++x)
                picture[y * w + x] = static_cast<std::uint8_t>(n + 1);
        }
    }
    const auto border = board_with_border();
    // Only the set pixels of the border are copied, so the bars inside it survive.
    for (std::size_t i = 0; i < picture.size(); ++i) {
        if (border[i] != 0) picture[i] = border[i];
    }
    return picture;
}

TEST_F(Rounds, ScoreScreenShowsABarPerWormOverTheBorderAndWaitsOneSecond) {
    write_file("default.pal", test_palette());
    load_start_player_pos();
    // The scores cover a usual bar, swapped corners (0), the shortest bar to the right (1) and one
    // that runs past the screen's edge (500).
    const int points[kPlayers] = {3, 0, 1, 0, 12, 0, 0, 500};
    for (int n = 0; n < kPlayers; ++n) player[n].points = points[n];
    const auto before = tarvelix::headless::now_ms();

    show_points();

    const auto expected = expected_score_screen(points);
    // Both the buffer and video memory are compared, so a picture that was drawn but not presented
    // would fail.
    EXPECT_TRUE(pictures_equal(buffer_picture().data(), expected.data(), Vesa.xsize, Vesa.ysize));
    EXPECT_TRUE(
        pictures_equal(presented_picture().data(), expected.data(), Vesa.xsize, Vesa.ysize));
    EXPECT_EQ(tarvelix::headless::now_ms() - before, 1000u);
    EXPECT_EQ(std::memcmp(tarvelix::headless::colour_registers(), test_palette().data(), 768), 0);
}

TEST_F(Rounds, AScoreTooLargeForABarsColumnsStillShowsAFullBar) {
    load_start_player_pos();
    player[2].points = 20000;  // 2 * points does not fit bar's 16-bit columns
    show_points();
    const int w = Vesa.xsize;
    // Row 25 lies inside worm 2's rows 20 to 30 and away from the two it shares with its
    // neighbours. The loop leaves out the first and last columns, which belong to the border.
    for (int x = 1; x < w - 1; ++x) ASSERT_EQ(Vesa.buffert[25 * w + x], 3) << "column " << x;
}

TEST_F(Rounds, RestartLaysOutAFreshBoardAndKeepsTheScores) {
    write_file("default.pal", test_palette());
    // restart takes the number of worms from here, so it has to match the three expected to be
    // alive afterwards.
    players_start = 3;
    load_start_player_pos();
    init_player(3);
    player[0].alive = 0;
    player[1].hole = 12;
    player[1].x = 200.5f;
    for (int n = 0; n < kPlayers; ++n) player[n].points = n;
    // The key table, the picture and the keyboard buffer are filled with leftovers, so the checks
    // below pass only if restart renews them itself.
    std::memset(pkey, 0, sizeof pkey);
    std::memset(Vesa.buffert, 9, sizeof Vesa.buffert);
    tarvelix::headless::type('q');
    const auto before = tarvelix::headless::now_ms();

    restart();

    for (int n = 0; n < kPlayers; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(player[n].points, n);
        EXPECT_EQ(player[n].alive, n < 3 ? 1 : 0);
        EXPECT_EQ(player[n].hole, 0);
    }
    EXPECT_EQ(player[1].x, 630.0f);
    // One worm's pair of keys stands for the whole table, which was zeroed above.
    EXPECT_EQ(pkey[5].l, 132);
    EXPECT_EQ(pkey[5].r, '\'');
    const auto board = board_with_border();
    EXPECT_TRUE(pictures_equal(buffer_picture().data(), board.data(), Vesa.xsize, Vesa.ysize));
    EXPECT_TRUE(pictures_equal(presented_picture().data(), board.data(), Vesa.xsize, Vesa.ysize));
    EXPECT_EQ(tarvelix::headless::now_ms() - before, 1000u);
    const std::uint8_t* slots = platform::bios_data_area() + platform::kKeyboardBuffer;
    // The 32 bytes of the buffer themselves must be zero, so marking it as empty while the typed
    // key stayed in its slot would not pass.
    EXPECT_TRUE(std::all_of(slots, slots + 32, [](std::uint8_t b) { return b == 0; }));
}

TEST_F(Rounds, AMissingGamePaletteLeavesTheDeadWormsWhite) {
    load_start_player_pos();
    // Colour 2 is made white, as for a dead worm 1. No default.pal has been written, so loading
    // fails and the entry must stay; the test palette would have made it (2, 23, 44).
    setcolor(2, 63, 63, 63);
    show_points();
    // The failure is kept as a message and does not stop the score screen.
    EXPECT_STREQ(Vesa.errormsg, "LOAD_PAL FILEERROR");
    const std::uint8_t* entry = tarvelix::headless::colour_registers() + 3 * 2;
    EXPECT_EQ(entry[0], 63);
    EXPECT_EQ(entry[1], 63);
    EXPECT_EQ(entry[2], 63);
}

}  // namespace
