// The lockstep schedule: the input delay for a round trip, worm lists, which typed keys
// travel, the order of the merged keys and which worms a joiner gets.
#include "netplay/lockstep.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace netplay {
namespace {

// A frame is 1000/70 ms; the delay covers the round trip and three frames and a half more.
TEST(Lockstep, TheInputDelayCoversTheRoundTripAndAMargin) {
    // A frame lasts about 14.29 ms, and the sum is rounded up to whole frames. 7 ms is 0.49
    // frames, and with 3.5 makes 3.99, so 4; 8 ms is 0.56, which makes 4.06, so 5. A negative
    // round trip still gets the smallest delay, and a huge one stops at kMaxInputDelay.
    const struct {
        double round_trip_ms;
        int delay;
    } cases[] = {{-5, 4}, {0, 4},    {1, 4},
                 {7, 4},  {8, 5},    {20, 5},
                 {49, 7}, {100, 11}, {10000, kMaxInputDelay}};
    for (const auto& c : cases) {
        EXPECT_EQ(input_delay_for(c.round_trip_ms), c.delay) << c.round_trip_ms << " ms";
    }
}

// Worm n sets bit n - 1, so "2,3" gives 0x02 + 0x04 = 0x06, and the order of the list doesn't
// matter. Numbers outside 1 to 8, empty items and repeats are refused, and "12" is not read as
// worms 1 and 2. The error must name the --worms option.
TEST(Lockstep, WormListsNameWormsFromOne) {
    const struct {
        const char* text;
        std::uint8_t worms;
    } good[] = {{"1", 0x01}, {"2,3", 0x06}, {"8", 0x80}, {"3,1", 0x05}};
    for (const auto& c : good) {
        std::uint8_t worms = 0;
        std::string error;
        EXPECT_TRUE(parse_worm_list(c.text, &worms, &error)) << c.text << ": " << error;
        EXPECT_EQ(worms, c.worms) << c.text;
    }
    for (const char* bad : {"", "0", "9", "2,,3", "2,2", "12", "a", "2,"}) {
        std::uint8_t worms = 0;
        std::string error;
        EXPECT_FALSE(parse_worm_list(bad, &worms, &error)) << bad;
        EXPECT_NE(error.find("--worms"), std::string::npos) << error;
    }
}

TEST(Lockstep, WormNamesCountFromOne) {
    EXPECT_EQ(worm_names(0x01), "worm 1");
    EXPECT_EQ(worm_names(0x06), "worms 2, 3");
    EXPECT_EQ(worm_names(0), "no worm");
}

// Takes count keys and no more, since the rest of the array is not part of the input.
std::string keys_of(const FrameInput& input) {
    return std::string(input.keys, input.keys + input.count);
}

// Only the first key of each worm the machine steers travels; Escape is told apart.
TEST(Lockstep, OnlyTheFirstKeyOfEachOwnWormTravels) {
    const std::string typed =
        "qwxq\x1b"
        "zcv";
    const auto* codes = reinterpret_cast<const std::uint8_t*>(typed.data());
    // Here q and w belong to worm 1, x and z to worm 2, c and v to worm 3. Mask 0x03 gives "qx":
    // w, the second q and z come after their worm already has a key. Mask 0xF8 finds no key, yet
    // Escape is still reported.
    const struct {
        std::uint8_t worms;
        const char* travelling;
    } cases[] = {{0x01, "q"}, {0x02, "x"}, {0x03, "qx"}, {0x04, "c"}, {0x00, ""}, {0xF8, ""}};
    for (const auto& c : cases) {
        bool escape = false;
        const FrameInput input = travelling_keys(codes, typed.size(), c.worms, &escape);
        EXPECT_EQ(keys_of(input), c.travelling) << int{c.worms};
        EXPECT_TRUE(escape);
    }
    // The flag starts as true and the three keys stop before Escape, so the function must clear it
    // itself.
    bool escape = true;
    EXPECT_EQ(keys_of(travelling_keys(codes, 3, 0x01, &escape)), "q");
    EXPECT_FALSE(escape);
}

TEST(Lockstep, AMachineMaySendOnlyKeysOfItsWormsOncePerWorm) {
    FrameInput input;
    input.count = 2;
    input.keys[0] = 'q';
    input.keys[1] = 'x';
    EXPECT_TRUE(keys_belong_to(input, 0x03));
    EXPECT_FALSE(keys_belong_to(input, 0x01));
    // Both keys now steer worm 1, so the input is refused although the machine owns that worm.
    input.keys[1] = 'w';
    EXPECT_FALSE(keys_belong_to(input, 0x03));  // worm 1 twice
}

// The keys are joined entry by entry, each entry's in its own order. Sorting by code would give
// "cwz", so the expected "wzc" shows that nothing is reordered.
TEST(Lockstep, MergedKeysFollowTheRecordsOrder) {
    FrameRecord record;
    record.count = 2;
    record.entries[0].machine = 0;
    record.entries[0].input.count = 2;
    record.entries[0].input.keys[0] = 'w';
    record.entries[0].input.keys[1] = 'z';
    record.entries[1].machine = 3;
    record.entries[1].input.count = 1;
    record.entries[1].input.keys[0] = 'c';
    std::vector<std::uint8_t> keys;
    merged_keys(record, &keys);
    EXPECT_EQ(std::string(keys.begin(), keys.end()), "wzc");
}

// An asked mask of 0 means the lowest free worms, count of them: with worm 2 taken, two more are
// worms 1 and 3, mask 0x05. A request that can't be met in full is refused whole, as when two are
// wanted and only worm 3 is free. The worm reported with a refusal counts from zero: asking for
// 0x06 while 0x05 is taken clashes on worm 3, reported as 2.
TEST(Lockstep, JoinersGetTheNextFreeWormsOrTheOnesTheyName) {
    const struct {
        const char* name;
        std::uint8_t taken;
        int players;
        std::uint8_t asked;
        int count;
        bool given;
        std::uint8_t worms;
        RefuseReason reason;
        std::uint8_t worm;
    } cases[] = {
        {"next free", 0x01, 3, 0, 1, true, 0x02, RefuseReason::kVersion, 0},
        {"two next free", 0x02, 4, 0, 2, true, 0x05, RefuseReason::kVersion, 0},
        {"none left", 0x03, 3, 0, 2, false, 0, RefuseReason::kNoFreeWorm, 0},
        {"named", 0x01, 4, 0x0C, 0, true, 0x0C, RefuseReason::kVersion, 0},
        {"named but taken", 0x05, 4, 0x06, 0, false, 0, RefuseReason::kWormTaken, 2},
        {"named but not in play", 0x01, 3, 0x08, 0, false, 0, RefuseReason::kWormNotInPlay, 3},
    };
    for (const auto& c : cases) {
        std::uint8_t worms = 0;
        // None of the refusals in the table expects kVersion, so a refusal that leaves the reason
        // unset fails the check below.
        RefuseReason reason = RefuseReason::kVersion;
        std::uint8_t worm = 0;
        EXPECT_EQ(assign_worms(c.taken, c.players, c.asked, c.count, &worms, &reason, &worm),
                  c.given)
            << c.name;
        // The reason and worm columns have meaning for refusals only, so rows that are given worms
        // don't compare them.
        if (c.given) {
            EXPECT_EQ(worms, c.worms) << c.name;
        } else {
            EXPECT_EQ(reason, c.reason) << c.name;
            EXPECT_EQ(worm, c.worm) << c.name;
        }
    }
}

}  // namespace
}  // namespace netplay
