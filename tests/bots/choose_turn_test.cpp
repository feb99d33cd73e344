// The turn each level chooses on small pictures drawn for the purpose: a border, trails and
// other worms' heads, with the game's rule that a head dies on the border or on a cross of
// five pixels more than three of which are taken.
#include <gtest/gtest.h>

#include <vector>

#include "bots/bots.h"

namespace {

using bots::Level;
using bots::Turn;

constexpr int kWidth = 200;
constexpr int kHeight = 120;
constexpr std::uint8_t kBorder = 15;
constexpr std::uint8_t kTrail = 2;

// A board as the game draws it: free inside a border.
struct Board {
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(kWidth * kHeight, 0);
    player_type worms[kPlayers] = {};

    Board() {
        for (int x = 0; x < kWidth; ++x) set(x, 0, kBorder), set(x, kHeight - 1, kBorder);
        for (int y = 0; y < kHeight; ++y) set(0, y, kBorder), set(kWidth - 1, y, kBorder);
    }
    void set(int x, int y, std::uint8_t colour) { pixels[y * kWidth + x] = colour; }
    // A trail three pixels high along row y.
    void row_trail(int y, int from_x, int to_x) {
        for (int x = from_x; x <= to_x; ++x) {
            for (int dy = -1; dy <= 1; ++dy) set(x, y + dy, kTrail);
        }
    }
    void place(int worm, int x, int y, float dir) {
        player_type& w = worms[worm];
        w.x = static_cast<float>(x);
        w.y = static_cast<float>(y);
        w.ix = x;
        w.iy = y;
        w.dir = dir;
        w.col = static_cast<std::uint8_t>(worm + 1);
        w.alive = 1;
        w.active = 1;
    }
    Turn turn(Level level) const {
        const bots::Picture picture{pixels.data(), kWidth, kHeight};
        return bots::choose_turn(picture, worms, 0, level);
    }
};

}  // namespace

namespace bots {

void PrintTo(Turn turn, std::ostream* os) {
    *os << (turn == Turn::kLeft ? "left" : turn == Turn::kRight ? "right" : "straight");
}

}  // namespace bots

namespace {

constexpr float kRight = 0.0f;  // dir of a worm heading right; +0.125 turns it down
constexpr float kDown = 0.5f;

TEST(ChooseTurn, InOpenSpaceEveryLevelGoesStraight) {
    Board board;
    board.place(0, 100, 60, kRight);
    for (const Level level : {Level::kEasy, Level::kNormal, Level::kHard})
        EXPECT_EQ(board.turn(level), Turn::kStraight) << bots::level_name(level);
}

// Heading right four pixels from the border, with a trail on one side: only a turn now, at
// once tight, lives, and it is to the open side.
TEST(ChooseTurn, AtTheBorderTheHardLevelTurnsAwayFromATrail) {
    Board below;
    below.place(0, 196, 60, kRight);
    below.row_trail(63, 120, kWidth - 2);
    EXPECT_EQ(below.turn(Level::kHard), Turn::kLeft);

    Board above;
    above.place(0, 196, 60, kRight);
    above.row_trail(57, 120, kWidth - 2);
    EXPECT_EQ(above.turn(Level::kHard), Turn::kRight);
}

// Ten frames before the border: easy, which looks ten frames ahead, turns as soon as it sees
// it; normal goes on, since a turn a frame later still lives.
TEST(ChooseTurn, EasyTurnsAsSoonAsItSeesTheBorder) {
    Board board;
    board.place(0, 189, 60, kRight);
    EXPECT_NE(board.turn(Level::kEasy), Turn::kStraight);
    EXPECT_EQ(board.turn(Level::kNormal), Turn::kStraight);
    board.place(0, 187, 60, kRight);
    EXPECT_EQ(board.turn(Level::kEasy), Turn::kStraight);
}

// Another worm heading down will cross the row ahead eight frames from now: only the hard
// level keeps clear of its path; the others see its head alone, which is out of the way.
TEST(ChooseTurn, TheHardLevelKeepsClearOfAnotherWormsPath) {
    Board board;
    board.place(0, 100, 60, kRight);
    board.place(1, 110, 52, kDown);
    EXPECT_EQ(board.turn(Level::kNormal), Turn::kStraight);
    EXPECT_NE(board.turn(Level::kHard), Turn::kStraight);
}

// A worm's own head and the heads of others are drawn before anyone moves: a head straight
// ahead is seen even though the picture does not show it yet.
TEST(ChooseTurn, AHeadNotYetInThePictureIsSeen) {
    Board board;
    board.place(0, 100, 60, kRight);
    board.place(1, 107, 60, kRight);
    board.worms[1].alive = 0;  // died there: still drawn, never moving
    EXPECT_NE(board.turn(Level::kEasy), Turn::kStraight);
}

// Headings are whole turn steps of any size: four full turns more is the same heading.
TEST(ChooseTurn, HeadingsWrapAround) {
    Board board;
    board.place(0, 196, 60, kRight + 8.0f);
    board.row_trail(63, 120, kWidth - 2);
    EXPECT_EQ(board.turn(Level::kHard), Turn::kLeft);
    board.place(0, 196, 60, kRight - 8.0f);
    EXPECT_EQ(board.turn(Level::kHard), Turn::kLeft);
}

TEST(ChooseTurn, NoPictureMeansStraight) {
    Board board;
    board.place(0, 100, 60, kRight);
    EXPECT_EQ(bots::choose_turn(bots::Picture{}, board.worms, 0, Level::kHard), Turn::kStraight);
}

}  // namespace
