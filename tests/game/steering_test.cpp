// Key handling per slot and worm, Escape, and the BIOS keyboard buffer.
#include "game/steering.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "game/core.h"
#include "game/keyboard.h"
#include "game/rounds.h"
#include "game/start.h"
#include "game/worm.h"
#include "game_fixture.h"
#include "platform/platform.h"
#include "tarvelix/headless.h"

namespace {

// Types keys into the BIOS keyboard buffer, runs key_handler and checks each worm's heading, its
// pressed flag and the game's screen. One call of the handler stands for one frame, so a test
// types its keys first and calls afterwards. The table holds single frames with the turns they
// cause; the tests after it cover several frames, Escape and the raw bytes of the buffer. A turn
// of 0.125 is exact in binary, which lets headings be compared with EXPECT_EQ.
struct KeyCase {
    const char* name;
    std::vector<std::uint8_t> typed;
    // Worms left out of the initialiser get 0, meaning no turn: {0, 0.125f} turns worm 1 and no
    // other.
    float turns[kPlayers];  // expected change of each worm's dir
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

// The order in typed decides the result. In the last case m comes before n, so worm 3 turns right
// and its n is ignored.
const KeyCase kKeyCases[] = {
    {"LeftOnce", {'q'}, {-0.125f}},
    {"RightOnce", {'w'}, {0.125f}},
    {"OnlyTheFirstOfAPairCounts", {'q', 'w'}, {-0.125f}},
    {"OnceAFrameHoweverOftenTyped", {'q', 'q', 'q'}, {-0.125f}},
    {"CapitalsDoNotSteer", {'Q', 'W'}, {}},
    {"KeysWithoutACharacterMatchNothing", {0, 224, 'x'}, {0, 0.125f}},
    {"EveryWormsLeftKey",
     {'q', 'z', 'c', 'n', 'k', 132, '1', '8'},
     {-0.125f, -0.125f, -0.125f, -0.125f, -0.125f, -0.125f, -0.125f, -0.125f}},
    {"EveryWormsRightKey",
     {'w', 'x', 'v', 'm', 'l', '\'', '2', '9'},
     {0.125f, 0.125f, 0.125f, 0.125f, 0.125f, 0.125f, 0.125f, 0.125f}},
    {"EachWormItsFirstKey",
     {'m', 'n', '9', 'c', 'x', '8'},
     {0, 0.125f, -0.125f, 0.125f, 0, 0, 0, 0.125f}},
};

class Steering : public GameTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(Steering, TurnsEachWormOnItsFirstKeyInBufferOrder) {
    load_start_player_pos();
    init_player(2);
    load_pkey();
    float before[kPlayers];
    for (int n = 0; n < kPlayers; ++n) before[n] = player[n].dir;
    // A refused key ends the test, since the expected turns hold only for the whole list.
    for (const std::uint8_t key : GetParam().typed) ASSERT_TRUE(tarvelix::headless::type(key));

    key_handler();

    for (int n = 0; n < kPlayers; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(player[n].dir, before[n] + GetParam().turns[n]);
        EXPECT_EQ(pkey[n].pressed, GetParam().turns[n] != 0 ? 1 : 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, Steering, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

using KeyHandler = GameTest;

TEST_F(KeyHandler, EmptiesTheBufferSoEachFrameSeesOnlyItsOwnKeys) {
    load_start_player_pos();
    load_pkey();
    tarvelix::headless::type('w');
    key_handler();
    key_handler();
    // Worm 0 starts at 0.25 and turns once; a w left over for the second call would make it 0.5.
    EXPECT_EQ(player[0].dir, 0.375f);
    const std::uint8_t* slots = platform::bios_data_area() + platform::kKeyboardBuffer;
    for (int i = 0; i < kKeybufBytes; ++i) EXPECT_EQ(slots[i], 0) << i;
}

TEST_F(KeyHandler, SixteenRightTurnsComeBackToTheStartHeadingExactly) {
    load_start_player_pos();
    load_pkey();
    for (int frame = 0; frame < 16; ++frame) {
        tarvelix::headless::type('x');
        key_handler();
    }
    // Sixteen steps of 0.125 add 2.0, and dir keeps the sum 3.25 instead of being wrapped to 1.25.
    EXPECT_EQ(player[1].dir, 1.25f + 2.0f);
}

TEST_F(KeyHandler, EscapeQuitsAlongWithSteeringKeys) {
    load_start_player_pos();
    load_pkey();
    // Key 132 is left out, so worm 5 has not turned and Escape is still noticed.
    for (const int key : {'q', 'z', 'c', 'n', 'k', '1', '8'})
        tarvelix::headless::type(static_cast<std::uint8_t>(key));
    tarvelix::headless::type(kEscape);
    prgmsg = "NO ERRORS";
    game::core.screen = game::Screen::kPlay;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(key_handler());
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Program errormsg = NO ERRORS"),
              std::string::npos);
    EXPECT_EQ(game::core.screen, game::Screen::kEnded);
}

TEST_F(KeyHandler, EscapeIsDroppedOnceAllEightWormsHaveTurned) {
    load_start_player_pos();
    load_pkey();
    // The type is spelled out because a braced list mixing char and int gives no single type to
    // deduce.
    for (const int key : std::initializer_list<int>{'q', 'z', 'c', 'n', 'k', 132, '1', '8'})
        tarvelix::headless::type(static_cast<std::uint8_t>(key));
    tarvelix::headless::type(kEscape);
    prgmsg = "NO ERRORS";
    game::core.screen = game::Screen::kPlay;
    EXPECT_TRUE(key_handler());
    EXPECT_EQ(game::core.screen, game::Screen::kPlay);
}

using KeyboardBuffer = GameTest;

TEST_F(KeyboardBuffer, ReadCopiesAllSixteenSlotsWhateverHeadAndTailSay) {
    std::uint8_t* area = platform::bios_data_area();
    for (int i = 0; i < kKeybufBytes; ++i)
        area[platform::kKeyboardBuffer + i] = static_cast<std::uint8_t>(100 + i);
    // Head and tail point into the middle of the buffer, so a read that followed them would miss
    // slots.
    area[platform::kKeyboardTail] = 0x24;
    area[platform::kKeyboardHead] = 0x30;
    std::uint8_t keybuf[kKeybufBytes] = {};
    read_keybuf(keybuf);
    for (int i = 0; i < kKeybufBytes; ++i) EXPECT_EQ(keybuf[i], 100 + i) << i;
}

TEST_F(KeyboardBuffer, ReadSeesKeysTheObserverTypes) {
    // This key is seen only if read_keybuf calls the observer before it copies the slots.
    game::key_read_observer = [] { tarvelix::headless::type('k'); };
    std::uint8_t keybuf[kKeybufBytes] = {};
    read_keybuf(keybuf);
    game::key_read_observer = nullptr;
    EXPECT_EQ(keybuf[0], 'k');
}

TEST_F(KeyboardBuffer, FlushClearsTheSlotsAndPutsTheTailOnTheFirstSlot) {
    std::uint8_t* area = platform::bios_data_area();
    // With every byte at 0xAA a stray write anywhere shows, and the head has to keep that value
    // too.
    for (std::uint32_t i = 0; i < platform::kBiosDataAreaSize; ++i) area[i] = 0xAA;
    flush_keybuf();
    for (std::uint32_t i = 0; i < platform::kBiosDataAreaSize; ++i) {
        std::uint8_t expected = 0xAA;
        // The tail is a little-endian word, 0x001E: the low byte here, the zero high byte after
        // it.
        if (i == platform::kKeyboardTail) expected = 0x1E;
        if (i == platform::kKeyboardTail + 1) expected = 0;
        if (i >= platform::kKeyboardBuffer && i < platform::kKeyboardBufferEnd) expected = 0;
        EXPECT_EQ(area[i], expected) << "offset " << i;
    }
}

TEST_F(KeyboardBuffer, KeysTypedAfterAFlushFillTheSlotsInOrder) {
    // This key moves the tail on, so '1' lands in the first slot only if the flush moves it back.
    tarvelix::headless::type('a');
    flush_keybuf();
    for (const int key : {'1', '2', '3'})
        tarvelix::headless::type(static_cast<std::uint8_t>(key), 0x40);
    std::uint8_t keybuf[kKeybufBytes] = {};
    read_keybuf(keybuf);
    const std::uint8_t expected[8] = {'1', 0x40, '2', 0x40, '3', 0x40, 0, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(keybuf[i], expected[i]) << i;
}

}  // namespace
