// Keys, the clock, the delay and the title on the headless machine, as a program calls them
// through tarvelix/tarvelix.h: keys in the order typed, 15 at most, and the end request's
// Escape found at every look after the buffer was emptied.
#include <gtest/gtest.h>

#include <vector>

#include "platform/hooks.h"
#include "support/headless_fixture.h"
#include "tarvelix/headless.h"
#include "tarvelix/tarvelix.h"

using namespace tarvelix;

namespace {

constexpr int kBufferKeys = 15;  // of the 16 slots, one stays free to tell full from empty

using KeysAndTime = HeadlessTest;

TEST_F(KeysAndTime, NothingWaitsAtFirst) {
    key_press key{7, 8};
    EXPECT_FALSE(key_waiting());
    EXPECT_FALSE(read_key(key));
    EXPECT_EQ(key.character, 7);
    EXPECT_EQ(key.scan, 8);
}

TEST_F(KeysAndTime, KeysComeInTheOrderTypedAndWaitingTakesNoneOut) {
    ASSERT_TRUE(tarvelix::headless::type('a', 0x1E));
    ASSERT_TRUE(tarvelix::headless::type(0, 0x3B));
    EXPECT_TRUE(key_waiting());
    EXPECT_TRUE(key_waiting());
    key_press key{};
    ASSERT_TRUE(read_key(key));
    EXPECT_EQ(key.character, 'a');
    EXPECT_EQ(key.scan, 0x1E);
    ASSERT_TRUE(read_key(key));
    EXPECT_EQ(key.character, 0);
    EXPECT_EQ(key.scan, 0x3B);
    EXPECT_FALSE(key_waiting());
    EXPECT_FALSE(read_key(key));
}

// Filled, emptied and filled again: each round holds 15 keys, wherever the last one ended.
TEST_F(KeysAndTime, TheBufferHoldsFifteenKeysEveryRound) {
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < kBufferKeys; ++i)
            ASSERT_TRUE(tarvelix::headless::type(static_cast<std::uint8_t>('a' + i), 0))
                << round << " " << i;
        EXPECT_FALSE(tarvelix::headless::type('z', 0)) << "a 16th key was stored";
        std::vector<int> read;
        key_press key{};
        while (read_key(key)) read.push_back(key.character);
        ASSERT_EQ(read.size(), static_cast<std::size_t>(kBufferKeys)) << round;
        for (int i = 0; i < kBufferKeys; ++i) EXPECT_EQ(read[i], 'a' + i);
    }
}

TEST_F(KeysAndTime, WaitKeyTakesTheKeyWaiting) {
    ASSERT_TRUE(tarvelix::headless::type('q', 0x10));
    const key_press key = wait_key();
    EXPECT_EQ(key.character, 'q');
    EXPECT_FALSE(key_waiting());
}

// Closing the window asks for the end: Escape at every look, also after keys were read.
TEST_F(KeysAndTime, AfterTheEndRequestEveryLookFindsEscape) {
    ASSERT_TRUE(tarvelix::headless::type('a', 0x1E));
    key_press key{};
    ASSERT_TRUE(read_key(key));
    hooks::request_end();
    for (int look = 0; look < 3; ++look) {
        ASSERT_TRUE(read_key(key)) << look;
        EXPECT_EQ(key.character, 27) << look;
        EXPECT_EQ(key.scan, 1) << look;
    }
}

TEST_F(KeysAndTime, TheClockCountsTheDelays) {
    const std::uint64_t start = clock_ms();
    EXPECT_EQ(start, tarvelix::headless::now_ms());
    delay_ms(250);
    EXPECT_EQ(clock_ms() - start, 250u);
}

TEST_F(KeysAndTime, TheTitleTextGoesToTheMachine) {
    set_title("round 3");
    EXPECT_EQ(tarvelix::headless::status_text(), "round 3");
    set_title("");
    EXPECT_EQ(tarvelix::headless::status_text(), "");
}

}  // namespace
