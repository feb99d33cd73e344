// The key mapping: what each key position becomes in the BIOS keyboard buffer on the
// Nordic layout, with Shift, Caps Lock, Ctrl, Alt, AltGr and Num Lock, and which presses
// are the machine's own commands.
#include <gtest/gtest.h>

#include <ostream>

#include "platform/sdl/sdl_keymap.h"

namespace tarvelix::sdl_machine {
namespace {

struct KeyCase {
    const char* name;
    SDL_Scancode code;
    std::uint16_t mod;
    std::uint8_t character;
    std::uint8_t scan;
};

// Names the case in test listings.
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class StoredKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(StoredKey, GivesCharacterAndScanCode) {
    const KeyCase& c = GetParam();
    const KeyDecision decision = decide_key(c.code, c.mod, false);
    ASSERT_EQ(decision.action, KeyAction::kStore);
    EXPECT_EQ(decision.key.character, c.character);
    EXPECT_EQ(decision.key.scan, c.scan);
}

// The eight worms' keys (q w, z x, c v, n m, k l, ä ', 1 2, 8 9) at their positions; the
// scan codes are those of the PC keyboard (set 1).
INSTANTIATE_TEST_SUITE_P(
    WormKeys, StoredKey,
    ::testing::Values(
        KeyCase{"q", SDL_SCANCODE_Q, 0, 'q', 0x10}, KeyCase{"w", SDL_SCANCODE_W, 0, 'w', 0x11},
        KeyCase{"z", SDL_SCANCODE_Z, 0, 'z', 0x2C}, KeyCase{"x", SDL_SCANCODE_X, 0, 'x', 0x2D},
        KeyCase{"c", SDL_SCANCODE_C, 0, 'c', 0x2E}, KeyCase{"v", SDL_SCANCODE_V, 0, 'v', 0x2F},
        KeyCase{"n", SDL_SCANCODE_N, 0, 'n', 0x31}, KeyCase{"m", SDL_SCANCODE_M, 0, 'm', 0x32},
        KeyCase{"k", SDL_SCANCODE_K, 0, 'k', 0x25}, KeyCase{"l", SDL_SCANCODE_L, 0, 'l', 0x26},
        // ä is the second key right of L; ' the one beside it, left of Enter
        // on ISO keyboards (reported under either name), above it on US ones.
        KeyCase{"a_umlaut", SDL_SCANCODE_APOSTROPHE, 0, 132, 0x28},
        KeyCase{"apostrophe", SDL_SCANCODE_BACKSLASH, 0, 39, 0x2B},
        KeyCase{"apostrophe_iso", SDL_SCANCODE_NONUSHASH, 0, 39, 0x2B},
        KeyCase{"one", SDL_SCANCODE_1, 0, '1', 0x02}, KeyCase{"two", SDL_SCANCODE_2, 0, '2', 0x03},
        KeyCase{"eight", SDL_SCANCODE_8, 0, '8', 0x09},
        KeyCase{"nine", SDL_SCANCODE_9, 0, '9', 0x0A},
        KeyCase{"escape", SDL_SCANCODE_ESCAPE, 0, 27, 0x01}),
    [](const auto& info) { return std::string(info.param.name); });

// The Nordic characters of the layout, at the US keys' places.
INSTANTIATE_TEST_SUITE_P(
    NordicPositions, StoredKey,
    ::testing::Values(KeyCase{"o_umlaut", SDL_SCANCODE_SEMICOLON, 0, 148, 0x27},
                      KeyCase{"a_ring", SDL_SCANCODE_LEFTBRACKET, 0, 134, 0x1A},
                      KeyCase{"plus", SDL_SCANCODE_MINUS, 0, '+', 0x0C},
                      KeyCase{"minus", SDL_SCANCODE_SLASH, 0, '-', 0x35},
                      KeyCase{"less", SDL_SCANCODE_NONUSBACKSLASH, 0, '<', 0x56},
                      KeyCase{"section", SDL_SCANCODE_GRAVE, 0, 21, 0x29},
                      KeyCase{"acute_has_no_character", SDL_SCANCODE_EQUALS, 0, 0, 0x0D}),
    [](const auto& info) { return std::string(info.param.name); });

// Shift and Caps Lock: upper case, which steers no worm; Caps Lock acts on letters only,
// and Shift with Caps Lock gives lower case again.
INSTANTIATE_TEST_SUITE_P(
    ShiftAndCapsLock, StoredKey,
    ::testing::Values(KeyCase{"shift_q", SDL_SCANCODE_Q, KMOD_LSHIFT, 'Q', 0x10},
                      KeyCase{"right_shift_x", SDL_SCANCODE_X, KMOD_RSHIFT, 'X', 0x2D},
                      KeyCase{"caps_q", SDL_SCANCODE_Q, KMOD_CAPS, 'Q', 0x10},
                      KeyCase{"caps_a_umlaut", SDL_SCANCODE_APOSTROPHE, KMOD_CAPS, 142, 0x28},
                      KeyCase{"shift_a_umlaut", SDL_SCANCODE_APOSTROPHE, KMOD_LSHIFT, 142, 0x28},
                      KeyCase{"shift_caps_q", SDL_SCANCODE_Q, KMOD_LSHIFT | KMOD_CAPS, 'q', 0x10},
                      KeyCase{"caps_one", SDL_SCANCODE_1, KMOD_CAPS, '1', 0x02},
                      KeyCase{"shift_one", SDL_SCANCODE_1, KMOD_LSHIFT, '!', 0x02},
                      KeyCase{"shift_seven", SDL_SCANCODE_7, KMOD_LSHIFT, '/', 0x08},
                      KeyCase{"shift_apostrophe", SDL_SCANCODE_BACKSLASH, KMOD_LSHIFT, '*', 0x2B},
                      KeyCase{"caps_apostrophe", SDL_SCANCODE_BACKSLASH, KMOD_CAPS, 39, 0x2B},
                      KeyCase{"num_lock_leaves_letters", SDL_SCANCODE_Q, KMOD_NUM, 'q', 0x10}),
    [](const auto& info) { return std::string(info.param.name); });

// Ctrl, Alt and AltGr as the BIOS and the layout have them.
INSTANTIATE_TEST_SUITE_P(
    OtherModifiers, StoredKey,
    ::testing::Values(KeyCase{"ctrl_q", SDL_SCANCODE_Q, KMOD_LCTRL, 17, 0x10},
                      KeyCase{"ctrl_one", SDL_SCANCODE_1, KMOD_RCTRL, 0, 0x02},
                      KeyCase{"alt_q", SDL_SCANCODE_Q, KMOD_LALT, 0, 0x10},
                      KeyCase{"altgr_two", SDL_SCANCODE_2, KMOD_RALT, '@', 0x03},
                      KeyCase{"altgr_plus", SDL_SCANCODE_MINUS, KMOD_RALT, '\\', 0x0C},
                      KeyCase{"altgr_less", SDL_SCANCODE_NONUSBACKSLASH, KMOD_RALT, '|', 0x56},
                      KeyCase{"altgr_without_third_character", SDL_SCANCODE_Q, KMOD_RALT, 'q',
                              0x10}),
    [](const auto& info) { return std::string(info.param.name); });

// Keys without a character: 0 for function keys, 224 for the grey cursor block; the keypad
// gives digits with Num Lock and its cursor keys without.
INSTANTIATE_TEST_SUITE_P(
    KeysWithoutCharacter, StoredKey,
    ::testing::Values(
        KeyCase{"f1", SDL_SCANCODE_F1, 0, 0, 0x3B}, KeyCase{"f10", SDL_SCANCODE_F10, 0, 0, 0x44},
        KeyCase{"f11", SDL_SCANCODE_F11, 0, 0, 0x85}, KeyCase{"f5", SDL_SCANCODE_F5, 0, 0, 0x3F},
        KeyCase{"up", SDL_SCANCODE_UP, 0, 224, 0x48},
        KeyCase{"left", SDL_SCANCODE_LEFT, KMOD_LSHIFT, 224, 0x4B},
        KeyCase{"page_down", SDL_SCANCODE_PAGEDOWN, 0, 224, 0x51},
        KeyCase{"keypad_eight_num_lock", SDL_SCANCODE_KP_8, KMOD_NUM, '8', 0x48},
        KeyCase{"keypad_eight", SDL_SCANCODE_KP_8, 0, 0, 0x48},
        KeyCase{"keypad_decimal_num_lock", SDL_SCANCODE_KP_PERIOD, KMOD_NUM, ',', 0x53},
        KeyCase{"keypad_enter", SDL_SCANCODE_KP_ENTER, 0, 13, 0xE0},
        KeyCase{"enter", SDL_SCANCODE_RETURN, 0, 13, 0x1C}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyRepeat, RepeatedKeyIsStoredEachTime) {
    const KeyDecision decision = decide_key(SDL_SCANCODE_Q, 0, true);
    EXPECT_EQ(decision.action, KeyAction::kStore);
    EXPECT_EQ(decision.key.character, 'q');
}

struct CommandCase {
    const char* name;
    SDL_Scancode code;
    std::uint16_t mod;
    bool repeat;
    KeyAction action;
};

// Names the case in test listings.
void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.name;
}

class CommandKey : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandKey, IsTheMachinesOwn) {
    const CommandCase& c = GetParam();
    EXPECT_EQ(decide_key(c.code, c.mod, c.repeat).action, c.action);
}

// Screenshots (of the game's picture, with Shift of the window's output) and the
// full-screen switch never reach the buffer, and a held key does not
// repeat them; modifier keys alone store nothing.
INSTANTIATE_TEST_SUITE_P(
    Commands, CommandKey,
    ::testing::Values(
        CommandCase{"f12", SDL_SCANCODE_F12, 0, false, KeyAction::kScreenshot},
        CommandCase{"shift_f12", SDL_SCANCODE_F12, KMOD_LSHIFT, false,
                    KeyAction::kWindowScreenshot},
        CommandCase{"right_shift_f12", SDL_SCANCODE_F12, KMOD_RSHIFT, false,
                    KeyAction::kWindowScreenshot},
        CommandCase{"shift_f12_held", SDL_SCANCODE_F12, KMOD_LSHIFT, true, KeyAction::kIgnore},
        CommandCase{"ctrl_shift_f5", SDL_SCANCODE_F5, KMOD_LCTRL | KMOD_LSHIFT, false,
                    KeyAction::kWindowScreenshot},
        CommandCase{"f12_held", SDL_SCANCODE_F12, 0, true, KeyAction::kIgnore},
        CommandCase{"ctrl_f5", SDL_SCANCODE_F5, KMOD_LCTRL, false, KeyAction::kScreenshot},
        CommandCase{"ctrl_f5_held", SDL_SCANCODE_F5, KMOD_RCTRL, true, KeyAction::kIgnore},
        CommandCase{"alt_enter", SDL_SCANCODE_RETURN, KMOD_LALT, false,
                    KeyAction::kToggleFullscreen},
        CommandCase{"alt_keypad_enter", SDL_SCANCODE_KP_ENTER, KMOD_RALT, false,
                    KeyAction::kToggleFullscreen},
        CommandCase{"alt_enter_held", SDL_SCANCODE_RETURN, KMOD_LALT, true, KeyAction::kIgnore},
        CommandCase{"shift_alone", SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, false, KeyAction::kIgnore},
        CommandCase{"caps_lock_alone", SDL_SCANCODE_CAPSLOCK, 0, false, KeyAction::kIgnore},
        CommandCase{"right_alt_alone", SDL_SCANCODE_RALT, KMOD_RALT, false, KeyAction::kIgnore}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScanCodeOf, FindsTheKeyOfACharacterPlainOrShifted) {
    EXPECT_EQ(scan_code_of('q'), 0x10);
    EXPECT_EQ(scan_code_of('Q'), 0x10);
    EXPECT_EQ(scan_code_of(132), 0x28);  // ä
    EXPECT_EQ(scan_code_of('\''), 0x2B);
    EXPECT_EQ(scan_code_of('*'), 0x2B);
    EXPECT_EQ(scan_code_of('['), 0);  // AltGr characters are not looked for
    EXPECT_EQ(scan_code_of(0), 0);
}

}  // namespace
}  // namespace tarvelix::sdl_machine
