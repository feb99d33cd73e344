// Movement, collisions, trails, gaps and the random numbers they are drawn from.
#include "game/loop.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <ostream>
#include <vector>

#include "display/lowlevel/pixels.h"
#include "game/random.h"
#include "game/rounds.h"
#include "game/start.h"
#include "game/worm.h"
#include "game_fixture.h"
#include "support/picture_check.h"
#include "tarvelix/headless.h"
#include "tarvelix/tarvelix.h"

using namespace tarvelix;

namespace {

using game_test::buffer_picture;
using game_test::put_cross;

// A colour that no worm has: place gives worm n the colour n + 1, so the eight worms use 1 to 8,
// and the border is 15. A pixel of the wall can thus be told from a trail or a border drawn over
// it.
constexpr std::uint8_t kWall = 12;

// One step by the rule, written out here: the angle from the float heading and the float
// 3.141592 in double, the new position rounded to float.
float stepped(float from, float dir, bool rows) {
    // The tests compare positions with EXPECT_EQ, so the rounding here has to agree to the last
    // bit: the float constant is widened before the multiplication, and the sum alone goes back to
    // float. Headings count in half turns: 0 is right, 0.5 is down because rows grow downwards,
    // and 1 is left.
    const double angle = static_cast<double>(dir) * static_cast<double>(3.141592f);
    return static_cast<float>(static_cast<double>(from) +
                              (rows ? std::sin(angle) : std::cos(angle)));
}

int head_pixel(float position) {
    // Adding a half and cutting off the fraction rounds a position that is not negative to the
    // nearest pixel: 10.707 becomes 11 and 11.414 stays 11.
    return static_cast<int>(static_cast<double>(position) + 0.5);
}

void fill_columns(int first, int last, std::uint8_t colour) {
    for (int y = 0; y < Vesa.ysize; ++y) {
        for (int x = first; x <= last; ++x) putpixel(x, y, colour);
    }
}

void fill_row(int y, std::uint8_t colour) {
    for (int x = 0; x < Vesa.xsize; ++x) putpixel(x, y, colour);
}

// Places worm n alive and active at the head pixel (x, y) with heading dir.
void place(int n, int x, int y, float dir) {
    // The values follow the field order x, y, ix, iy, dir, col, hole, alive, active, points. The
    // exact position and the head pixel are both set and must agree, since a step starts from the
    // first and is judged by the second.
    player[n] = {static_cast<float>(x),
                 static_cast<float>(y),
                 x,
                 y,
                 dir,
                 static_cast<std::uint8_t>(n + 1),
                 0,
                 1,
                 1,
                 0};
}

// The trail and movement steps of a frame, without presenting or reading keys.
void trail_and_move() {
    // The trail goes down at the old head before the step, so the collision check sees the worm's
    // own last cross. That alone does not kill: after a step from column 100 to 101 the trail
    // covers the new centre and its left neighbour, two of the five pixels.
    plot_players();
    move_all_fucking_worms();
}

using Movement = GameTest;

TEST_F(Movement, HeadingZeroMovesOnePixelRightPerFrame) {
    load_start_player_pos();
    // Laying out comes first because it clears alive and active, which init_player then sets. Six
    // worms are needed to bring in index 5, which starts at (330, 210) with heading 0.
    init_player(6);
    for (int frame = 1; frame <= 5; ++frame) {
        move_all_fucking_worms();
        // Exact equality holds because cos(0) is 1, sin(0) is 0 and whole numbers of this size are
        // exact in a float.
        EXPECT_EQ(player[5].x, 330.0f + frame);
        EXPECT_EQ(player[5].y, 210.0f);
        EXPECT_EQ(player[5].ix, 330 + frame);
        EXPECT_EQ(player[5].iy, 210);
    }
}

TEST_F(Movement, ASecondStepIsTakenWhenTheFirstKeepsTheHeadPixel) {
    load_start_player_pos();
    init_player(2);
    // Worm 0 starts at (10, 10) with heading 0.25, so a step adds about 0.707 to both coordinates.
    // Frame 1 reaches 10.707, which rounds to pixel 11; the head pixel has changed and one step is
    // enough.
    const float x1 = stepped(10.0f, 0.25f, false);
    const float y1 = stepped(10.0f, 0.25f, true);
    move_all_fucking_worms();
    EXPECT_EQ(player[0].x, x1);
    EXPECT_EQ(player[0].y, y1);
    EXPECT_EQ(player[0].ix, 11);
    EXPECT_EQ(player[0].iy, 11);

    // Frame 2 first reaches 11.414, still pixel 11, so a second step follows in the same frame and
    // ends at 12.121, pixel 12.
    const float half_x = stepped(x1, 0.25f, false);
    ASSERT_EQ(head_pixel(half_x), 11);  // the first step of frame 2 keeps (11, 11)
    const float x2 = stepped(half_x, 0.25f, false);
    const float y2 = stepped(stepped(y1, 0.25f, true), 0.25f, true);
    move_all_fucking_worms();
    EXPECT_EQ(player[0].x, x2) << std::hexfloat << player[0].x << " " << x2;
    EXPECT_EQ(player[0].y, y2);
    EXPECT_EQ(player[0].ix, 12);
    EXPECT_EQ(player[0].iy, 12);
}

TEST_F(Movement, ATurnedHeadingBendsTheNextStep) {
    place(0, 100, 100, 0.125f);
    move_all_fucking_worms();
    // One step adds cos 0.924 and sin 0.383, giving (100.924, 100.383). The column alone changes
    // to 101, and that is enough to prevent a second step.
    EXPECT_EQ(player[0].x, stepped(100.0f, 0.125f, false));
    EXPECT_EQ(player[0].y, stepped(100.0f, 0.125f, true));
    EXPECT_EQ(player[0].ix, 101);
    EXPECT_EQ(player[0].iy, 100);
}

TEST_F(Movement, DeadWormsStayWhereTheyDied) {
    place(0, 100, 100, 0.0f);
    // The worm stays active here; clearing alive is what has to stop it.
    player[0].alive = 0;
    move_all_fucking_worms();
    EXPECT_EQ(player[0].ix, 100);
    EXPECT_EQ(player[0].x, 100.0f);
}

struct KillCase {
    const char* name;
    int x;
    int y;
    std::vector<std::pair<int, int>> occupied;  // offsets from (x, y)
    std::uint8_t expected;
};

// GoogleTest finds this overload through the argument's type and uses it to print the parameter;
// without it a failure would show the struct's raw bytes.
void PrintTo(const KillCase& c, std::ostream* os) {
    *os << c.name;
}

// Four occupied pixels of the cross kill, whether or not the centre is among them. The edge cases
// use the 640 x 400 mode, whose last column is 639 and last row 399, and expect death there even
// though nothing has been drawn.
const KillCase kKillCases[] = {
    {"Free", 100, 100, {}, 0},
    {"ThreeOfTheCross", 100, 100, {{0, 0}, {1, 0}, {-1, 0}}, 0},
    {"FourOfTheCross", 100, 100, {{0, 0}, {1, 0}, {-1, 0}, {0, 1}}, 1},
    {"FourWithoutTheCentre", 100, 100, {{1, 0}, {-1, 0}, {0, 1}, {0, -1}}, 1},
    {"AllFive", 100, 100, {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}}, 1},
    {"DiagonalsDoNotCount", 100, 100, {{0, 0}, {1, 1}, {-1, -1}, {1, -1}, {-1, 1}, {0, 1}}, 0},
    {"LeftColumn", 0, 100, {}, 1},
    {"TopRow", 100, 0, {}, 1},
    {"RightColumn", 639, 100, {}, 1},
    {"BottomRow", 100, 399, {}, 1},
    {"NextToTheBorder", 1, 1, {}, 0},
    {"NextToTheBottomRightBorder", 638, 398, {}, 0},
    // Positions at the int limits lie off the picture: free, and no arithmetic overflows.
    {"LeftmostInt", INT_MIN, 100, {}, 0},
    {"RightmostInt", INT_MAX, 100, {}, 0},
    {"TopmostInt", 100, INT_MIN, {}, 0},
    {"BottommostInt", 100, INT_MAX, {}, 0},
    {"CornersOfTheIntRange", INT_MAX, INT_MIN, {}, 0},
};

class Collision : public GameTest, public ::testing::WithParamInterface<KillCase> {};

TEST_P(Collision, CountsTheOccupiedPixelsOfTheCross) {
    // An empty list draws nothing, so the edge and int limit cases run on a blank picture and
    // depend on the coordinates alone.
    for (const auto& [dx, dy] : GetParam().occupied)
        putpixel(GetParam().x + dx, GetParam().y + dy, kWall);
    EXPECT_EQ(killed(GetParam().x, GetParam().y), GetParam().expected);
}

// The case name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, Collision, ::testing::ValuesIn(kKillCases),
                         [](const auto& info) { return std::string(info.param.name); });

using Trails = GameTest;

TEST_F(Trails, AWormMovingLeftLivesOnColumnOneAndDiesOnColumnZero) {
    game::draw_border();
    // Heading 1 goes left. In column 1 the cross meets the border at column 0 and the worm's own
    // trail at columns 1 and 2: three pixels, so it lives. The next step enters column 0, where it
    // dies.
    place(4, 2, 200, 1.0f);
    trail_and_move();
    EXPECT_EQ(player[4].ix, 1);
    EXPECT_EQ(player[4].alive, 1);
    trail_and_move();
    EXPECT_EQ(player[4].ix, 0);
    EXPECT_EQ(player[4].alive, 0);
}

struct CrossingCase {
    const char* name;
    float dir;
};

void PrintTo(const CrossingCase& c, std::ostream* os) {
    *os << c.name;
}

class TrailAhead : public GameTest, public ::testing::WithParamInterface<CrossingCase> {};

// A trail three pixels wide across the path: the worm lives while only the pixel ahead of
// its head touches it, and dies in the frame its head pixel enters the first column.
TEST_P(TrailAhead, KillsWhenTheHeadEntersItsFirstColumn) {
    // With heading 0 and the head at 139, the cross holds two pixels of the worm's own trail and
    // one of the wall, which is three. At 140 the wall fills the centre and the pixels above,
    // below and to the right, which kills.
    constexpr int kFirst = 140;
    fill_columns(kFirst, kFirst + 2, kWall);
    place(5, 120, 100, GetParam().dir);
    int frames = 0;
    // The frame limit turns a worm that never dies into a failed check instead of an endless loop.
    while (player[5].alive == 1 && frames < 40) {
        ASSERT_LT(player[5].ix, kFirst) << "alive inside the trail";
        trail_and_move();
        // A gap started by the random numbers would erase the wall under the cross and could let
        // the worm through, so the test insists that none has begun.
        ASSERT_EQ(player[5].hole, 0);
        ++frames;
    }
    EXPECT_EQ(player[5].alive, 0);
    EXPECT_EQ(player[5].ix, kFirst);
}

INSTANTIATE_TEST_SUITE_P(Headings, TrailAhead,
                         ::testing::Values(CrossingCase{"Right", 0.0f},
                                           CrossingCase{"DownAndRight", 0.25f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Trails, ATrailBesideThePathKillsOnlyWhenOnBothSides) {
    // One wall beside the path adds a single pixel to the two of the worm's own trail, so the
    // count stays at three. The wall in row 99 makes it four, and the next step kills.
    fill_row(101, kWall);
    place(0, 100, 100, 0.0f);
    for (int frame = 0; frame < 10; ++frame) trail_and_move();
    EXPECT_EQ(player[0].alive, 1);

    fill_row(99, kWall);
    trail_and_move();
    EXPECT_EQ(player[0].alive, 0);
}

TEST_F(Trails, AWormInAGapCrossesATrailAndLeavesAChannel) {
    constexpr int kFirst = 110;
    fill_columns(kFirst, kFirst + 2, kWall);
    place(5, 100, 100, 0.0f);
    // The 14 gap frames erase at columns 100 to 113, which clears the wall at 110 to 112. The
    // trail resumes at 114, and its cross reaches back no further than 113, so the channel stays
    // open.
    player[5].hole = 14;
    for (int frame = 0; frame < 20; ++frame) trail_and_move();
    EXPECT_EQ(player[5].alive, 1);
    EXPECT_EQ(player[5].ix, 120);
    for (int x = kFirst; x <= kFirst + 2; ++x) {
        for (int y = 98; y <= 102; ++y) {
            // The arms of the erased cross reach one row up and one down, so the channel is three
            // rows high and the wall in rows 98 and 102 remains.
            const bool channel = y >= 99 && y <= 101;
            EXPECT_EQ(getpixel(x, y), channel ? 0 : kWall) << x << "," << y;
        }
    }
}

TEST_F(Trails, AGapErasesWhateverLiesUnderTheCrossTheBorderIncluded) {
    game::draw_border();
    place(0, 1, 200, 0.0f);
    player[0].hole = 3;
    // The copy is taken before plotting, so the comparison also proves that nothing outside the
    // erased cross changes. That cross includes the border pixel (0, 200).
    auto expected = buffer_picture();
    put_cross(&expected, 1, 200, 0);
    plot_players();
    EXPECT_EQ(player[0].hole, 2);
    EXPECT_TRUE(pictures_equal(buffer_picture().data(), expected.data(), Vesa.xsize, Vesa.ysize));
}

TEST_F(Trails, HeadsOfActiveWormsAreDrawnAliveOrDeadAndNeverAboveTheTopRow) {
    place(0, 100, 0, 0.0f);
    // Three states are covered: worm 0 is dead but active and is drawn, worm 1 is alive, and worm
    // 2 is inactive and must leave no pixel.
    player[0].alive = 0;
    place(1, 200, 200, 0.0f);
    place(2, 300, 300, 0.0f);
    player[2].active = 0;
    player[2].alive = 0;
    auto expected = buffer_picture();
    put_cross(&expected, 100, 0, 1);
    put_cross(&expected, 200, 200, 2);
    vis_players();
    EXPECT_TRUE(pictures_equal(buffer_picture().data(), expected.data(), Vesa.xsize, Vesa.ysize));
}

// The C standard's sample generator, written out for the tests.
struct ReferenceGenerator {
    std::uint32_t next;
    int draw() {
        // The formula relies on unsigned arithmetic wrapping at 32 bits. From 1 the state becomes
        // 1103527590; divided by 65536 that gives 16838, the first number expected below. Results
        // lie between 0 and 32767.
        next = next * 1103515245u + 12345u;
        return static_cast<int>((next / 65536u) % 32768u);
    }
};

TEST(RandomNumbers, AreTheCStandardsSampleSequenceFromSeedOne) {
    game::seed_random(game::kRandomSeed);
    // These fixed numbers check the sequence independently of ReferenceGenerator; the longer run
    // from seed 5 then compares the two generators.
    const int expected[] = {16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419};
    for (const int value : expected) EXPECT_EQ(game::random_number(), value);
    ReferenceGenerator reference{5};
    game::seed_random(5);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(game::random_number(), reference.draw()) << i;
}

using Gaps = GameTest;

// From seed 181 the first number is 309 (below 320), the second 28883: a gap of
// 28883 / 8000 + 10 = 13 frames.
TEST_F(Gaps, AGapStartsOnADrawBelow320AndLastsTheSecondDrawOver8000PlusTen) {
    constexpr std::uint32_t kSeed = 181;
    ReferenceGenerator reference{kSeed};
    // Checking the reference first shows that the seed really gives the draws on which the test
    // rests.
    ASSERT_EQ(reference.draw(), 309);
    ASSERT_EQ(reference.draw(), 28883);
    game::seed_random(kSeed);
    place(3, 100, 100, 0.0f);

    plot_players();
    EXPECT_EQ(player[3].hole, 13);
    EXPECT_EQ(getpixel(100, 100), 4);  // the frame that starts a gap still leaves a trail
    for (int frame = 0; frame < 13; ++frame) {
        // The worm does not move here, so its pixel is painted again before each frame; otherwise
        // the first erasure would hide a later frame that erased nothing.
        putpixel(100, 100, kWall);
        plot_players();
        EXPECT_EQ(getpixel(100, 100), 0) << "gap frame " << frame;
    }
    EXPECT_EQ(player[3].hole, 0);
    plot_players();  // the gap is over: a trail again, and one number drawn
    EXPECT_EQ(getpixel(100, 100), 4);
    // The reference has made the two draws that started the gap, and this third one stands for the
    // trail frame after it. If the next numbers agree, the 13 gap frames drew none.
    reference.draw();
    EXPECT_EQ(game::random_number(), reference.draw());
}

TEST_F(Gaps, EveryActiveWormDrawsOneNumberPerFrameInIndexOrder) {
    place(0, 100, 100, 0.0f);
    place(2, 200, 100, 0.0f);
    player[2].alive = 0;  // dead but active: still drawn and still drawing numbers
    place(4, 300, 100, 0.0f);
    player[4].active = 0;
    player[4].alive = 0;
    ReferenceGenerator reference{game::kRandomSeed};
    for (int frame = 0; frame < 3; ++frame) plot_players();
    // Two active worms over three frames make six draws, and the inactive worm 4 makes none. The
    // first six numbers from this seed are all 5627 or more, well above 320, so no gap disturbs
    // the count or the trail.
    for (int i = 0; i < 6; ++i) reference.draw();
    EXPECT_EQ(game::random_number(), reference.draw());
    EXPECT_EQ(getpixel(300, 100), 0);
    EXPECT_EQ(getpixel(200, 100), 3);
}

using Scoring = GameTest;

// Walls the cross round (x, y) except its left pixel: four occupied pixels.
void wall_ahead(int x, int y) {
    // The left pixel stays free because the worm comes from there. Four walls kill without help
    // from a trail, so the tests can call the movement step alone.
    putpixel(x, y, kWall);
    putpixel(x + 1, y, kWall);
    putpixel(x, y + 1, kWall);
    putpixel(x, y - 1, kWall);
}

TEST_F(Scoring, WormsThatDieLaterInAFrameHaveScoredForTheEarlierDeaths) {
    place(0, 100, 100, 0.0f);
    place(1, 100, 200, 0.0f);
    place(2, 100, 300, 0.0f);
    wall_ahead(101, 100);
    wall_ahead(101, 300);
    // Worms move in index order. When worm 0 dies, worms 1 and 2 get a point each; when worm 2
    // dies, worm 1 alone gets another. That makes 0, 2 and 1.
    move_all_fucking_worms();
    EXPECT_EQ(player[0].alive, 0);
    EXPECT_EQ(player[1].alive, 1);
    EXPECT_EQ(player[2].alive, 0);
    EXPECT_EQ(player[0].points, 0);
    EXPECT_EQ(player[1].points, 2);
    EXPECT_EQ(player[2].points, 1);
    const std::uint8_t* registers = tarvelix::headless::colour_registers();
    // Colours are the worm index plus one, so these belong to the dead worms 0 and 2. Their
    // entries must be white both in the registers and in the copy in Vesa.rgb.
    for (int colour : {1, 3}) {
        EXPECT_EQ(registers[3 * colour], 63) << colour;
        EXPECT_EQ(registers[3 * colour + 1], 63) << colour;
        EXPECT_EQ(registers[3 * colour + 2], 63) << colour;
        EXPECT_EQ(Vesa.rgb[3 * colour], 63) << colour;
    }
    EXPECT_NE(registers[3 * 2 + 1], 63);
}

TEST_F(Scoring, NobodyScoresForTheLastDeath) {
    place(0, 100, 100, 0.0f);
    place(1, 100, 200, 0.0f);
    wall_ahead(101, 100);
    wall_ahead(101, 200);
    // Worm 0 dies first and worm 1 gets the point. Worm 1 then dies with nobody left alive to
    // score.
    move_all_fucking_worms();
    EXPECT_EQ(player[0].points, 0);
    EXPECT_EQ(player[1].points, 1);
    EXPECT_EQ(worms_alive(), 0);
}

using Frame = GameTest;

TEST_F(Frame, PresentsTheHeadsThenLeavesTrailsAndRestartsWhenOneWormIsLeft) {
    // The restart in the second frame loads this palette and takes the number of worms from
    // players_start, so both are set before playing.
    game_test::write_file("default.pal", game_test::test_palette());
    players_start = 2;
    load_start_player_pos();
    init_player(2);
    game::draw_border();
    auto expected = game_test::board_with_border();
    // The heads are expected at their start places although the worms have moved by the end of the
    // frame: the picture is presented before the step.
    put_cross(&expected, 10, 10, 1);
    put_cross(&expected, 630, 390, 2);

    game::play_frame();
    EXPECT_TRUE(pictures_equal(game_test::presented_picture().data(), expected.data(), 640, 400));
    EXPECT_EQ(player[0].ix, 11);
    EXPECT_EQ(tarvelix::headless::now_ms(), 0u);

    // The death is set by hand, outside the movement step that awards points, so worm 0 still has
    // none after the restart.
    player[1].alive = 0;
    game::play_frame();
    EXPECT_EQ(tarvelix::headless::now_ms(), 1000u);  // the score screen
    EXPECT_EQ(player[0].points, 0);
    EXPECT_EQ(player[1].alive, 1);
    EXPECT_EQ(player[0].ix, 10);
    EXPECT_TRUE(pictures_equal(game_test::presented_picture().data(),
                               game_test::board_with_border().data(), 640, 400));
}

}  // namespace
