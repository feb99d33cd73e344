// The --bots list: worm numbers with their levels, and the lists refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bots/bots.h"

namespace {

using bots::Level;
using bots::Seat;

// The seats are expected in the order the list names them, not sorted by worm number: "3,4:easy"
// must give worm 3 before worm 4.
struct GoodList {
    const char* name;
    const char* list;
    std::vector<Seat> seats;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// GoodList; without it a failing case would be printed as raw bytes.
void PrintTo(const GoodList& c, std::ostream* os) {
    *os << c.name;
}

const GoodList kGoodLists[] = {
    {"OneWormHardByDefault", "3", {{3, Level::kHard}}},
    {"LevelsNamed",
     "3,4:easy,8:normal,1:hard",
     {{3, Level::kHard}, {4, Level::kEasy}, {8, Level::kNormal}, {1, Level::kHard}}},
    {"AllEight",
     "8,7,6,5,4,3,2,1",
     {{8, Level::kHard},
      {7, Level::kHard},
      {6, Level::kHard},
      {5, Level::kHard},
      {4, Level::kHard},
      {3, Level::kHard},
      {2, Level::kHard},
      {1, Level::kHard}}},
};

class GoodSeatLists : public ::testing::TestWithParam<GoodList> {};

TEST_P(GoodSeatLists, AreRead) {
    // Starts non-empty so that the check below proves a successful parse clears the message of an
    // earlier failure.
    std::string error = "left over";
    const std::vector<Seat> seats = bots::parse_seats(GetParam().list, error);
    EXPECT_EQ(error, "");
    // An assertion rather than an expectation, since the loop indexes both vectors by the length
    // of the first.
    ASSERT_EQ(seats.size(), GetParam().seats.size());
    for (std::size_t i = 0; i < seats.size(); ++i) {
        EXPECT_EQ(seats[i].worm, GetParam().seats[i].worm) << i;
        EXPECT_EQ(seats[i].level, GetParam().seats[i].level) << i;
    }
}

// The case name becomes part of the test name, so each must be unique in its table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Lists, GoodSeatLists, ::testing::ValuesIn(kGoodLists),
                         [](const auto& info) { return std::string(info.param.name); });

// The message is a fragment that the error must contain, so a case can check just the part that
// matters to it.
struct BadList {
    const char* name;
    const char* list;
    const char* message;
};

void PrintTo(const BadList& c, std::ostream* os) {
    *os << c.name;
}

const BadList kBadLists[] = {
    {"Empty", "", "--bots wants a list of worms"},
    {"WormNamedTwice", "3,4,3:easy", "--bots names worm 3 twice"},
    {"WormZero", "0", "worm numbers 1 to 8, not '0'"},
    {"WormNine", "2,9", "not '9'"},
    {"TwoDigits", "12", "not '12'"},
    {"NotANumber", "x", "not 'x'"},
    {"UnknownLevel", "2:medium", "worm 2's level is easy, normal or hard, not 'medium'"},
    {"LevelInCapitals", "2:HARD", "not 'HARD'"},
    {"EmptyLevel", "2:", "not ''"},
    {"EmptyItem", "1,,2", "an empty item in '1,,2'"},
    {"TrailingComma", "1,", "an empty item"},
    {"Blank", "1, 2", "not ' 2'"},
};

class BadSeatLists : public ::testing::TestWithParam<BadList> {};

TEST_P(BadSeatLists, AreRefusedWithAMessage) {
    std::string error;
    // One bad item refuses the whole list: "2,9" gives no seats at all, although worm 2 alone
    // would be accepted.
    EXPECT_TRUE(bots::parse_seats(GetParam().list, error).empty());
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Lists, BadSeatLists, ::testing::ValuesIn(kBadLists),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Seats, AFormattedListReadsBackToTheSameSeats) {
    const std::vector<Seat> seats = {{3, Level::kHard}, {4, Level::kEasy}, {8, Level::kNormal}};
    // The level is written out even for hard, which a list may leave unsaid.
    EXPECT_EQ(bots::format_seats(seats), "3:hard,4:easy,8:normal");
    std::string error;
    const std::vector<Seat> read = bots::parse_seats(bots::format_seats(seats), error);
    ASSERT_EQ(read.size(), seats.size()) << error;
    for (std::size_t i = 0; i < seats.size(); ++i) {
        EXPECT_EQ(read[i].worm, seats[i].worm);
        EXPECT_EQ(read[i].level, seats[i].level);
    }
}

TEST(Seats, AWormNotInTheGameIsRefused) {
    const std::vector<Seat> seats = {{2, Level::kHard}, {5, Level::kEasy}};
    // The number of worms is itself a valid worm: worm 5 passes in a game of 5 and is refused in a
    // game of 4.
    EXPECT_EQ(bots::check_seats(seats, 5), "");
    EXPECT_EQ(bots::check_seats(seats, 4), "--bots names worm 5, but the game has 4 worms");
}

TEST(Seats, LevelsHaveTheNamesTheListUses) {
    std::string error;
    for (const Level level : {Level::kEasy, Level::kNormal, Level::kHard}) {
        // Sends each name through the parser, so that level_name and parse_seats cannot drift
        // apart: "1:easy" has to come back as one seat with kEasy.
        const auto seats = bots::parse_seats(std::string("1:") + bots::level_name(level), error);
        ASSERT_EQ(seats.size(), 1u) << error;
        EXPECT_EQ(seats[0].level, level);
    }
}

}  // namespace
