// The keyboard by physical position, shared by the machines that have a real keyboard: what
// a key press becomes, as the Nordic (Swedish/Finnish) layout puts code page 437 characters
// on the keys, whatever layout the desktop uses. Keys are named by their USB HID usage, the
// numbering SDL's scancodes and the browser's KeyboardEvent.code both follow. Pure
// functions, so they can be checked without a display.
#pragma once

#include <cstdint>

namespace tarvelix::keyboard_layout {

// One entry of the BIOS keyboard buffer: a code page 437 character (0 or 224 for a key
// without one) and the PC scan code (set 1) of the key.
struct BiosKey {
    std::uint8_t character;
    std::uint8_t scan;
};

constexpr BiosKey kEscapeKey = {27, 0x01};

// Key positions: USB HID usages of the keyboard page.
using KeyPosition = std::uint16_t;
namespace key {
constexpr KeyPosition kA = 4;        // A to Z follow in order
constexpr KeyPosition kDigit1 = 30;  // 1 to 9 follow in order, then 0
constexpr KeyPosition kDigit0 = 39;
constexpr KeyPosition kReturn = 40;
constexpr KeyPosition kEscape = 41;
constexpr KeyPosition kBackspace = 42;
constexpr KeyPosition kTab = 43;
constexpr KeyPosition kSpace = 44;
constexpr KeyPosition kMinus = 45;
constexpr KeyPosition kEquals = 46;
constexpr KeyPosition kLeftBracket = 47;
constexpr KeyPosition kRightBracket = 48;
constexpr KeyPosition kBackslash = 49;
constexpr KeyPosition kNonUsHash = 50;
constexpr KeyPosition kSemicolon = 51;
constexpr KeyPosition kApostrophe = 52;
constexpr KeyPosition kGrave = 53;
constexpr KeyPosition kComma = 54;
constexpr KeyPosition kPeriod = 55;
constexpr KeyPosition kSlash = 56;
constexpr KeyPosition kF1 = 58;  // F1 to F12 follow in order
constexpr KeyPosition kF5 = 62;
constexpr KeyPosition kF11 = 68;
constexpr KeyPosition kF12 = 69;
constexpr KeyPosition kPause = 72;
constexpr KeyPosition kInsert = 73;
constexpr KeyPosition kHome = 74;
constexpr KeyPosition kPageUp = 75;
constexpr KeyPosition kDelete = 76;
constexpr KeyPosition kEnd = 77;
constexpr KeyPosition kPageDown = 78;
constexpr KeyPosition kRight = 79;
constexpr KeyPosition kLeft = 80;
constexpr KeyPosition kDown = 81;
constexpr KeyPosition kUp = 82;
constexpr KeyPosition kKeypadDivide = 84;
constexpr KeyPosition kKeypadMultiply = 85;
constexpr KeyPosition kKeypadMinus = 86;
constexpr KeyPosition kKeypadPlus = 87;
constexpr KeyPosition kKeypadEnter = 88;
constexpr KeyPosition kKeypad1 = 89;  // keypad 1 to 9 follow in order, then keypad 0
constexpr KeyPosition kKeypad0 = 98;
constexpr KeyPosition kKeypadPeriod = 99;
constexpr KeyPosition kNonUsBackslash = 100;
}  // namespace key

// The modifiers in force at a press, as bits.
using Modifiers = std::uint16_t;
namespace modifier {
constexpr Modifiers kShift = 1 << 0;
constexpr Modifiers kCtrl = 1 << 1;
constexpr Modifiers kLeftAlt = 1 << 2;
constexpr Modifiers kRightAlt = 1 << 3;  // AltGr
constexpr Modifiers kCapsLock = 1 << 4;
constexpr Modifiers kNumLock = 1 << 5;
}  // namespace modifier

// What a key press asks the machine to do.
enum class KeyAction {
    kIgnore,            // a modifier, an unknown key, or a repeat of a command key
    kStore,             // put the key into the BIOS keyboard buffer
    kScreenshot,        // F12 or Ctrl+F5: save the game's picture
    kToggleFullscreen,  // Alt+Enter
    kPauseKey,          // the Pause key, which the BIOS buffer never holds
    kWindowScreenshot,  // Shift+F12 or Ctrl+Shift+F5: save what the window shows
};

struct KeyDecision {
    KeyAction action;
    BiosKey key;  // meaningful for kStore only
};

// Decides what a press (or, with repeat true, a repetition) of the key at physical position
// code does while the modifiers mod are in force. Shift and Caps Lock give upper-case
// letters; Ctrl with a letter gives its control code; left Alt with a key gives character
// 0 with the key's scan code; right Alt is AltGr, with the layout's third characters.
KeyDecision decide_key(KeyPosition code, Modifiers mod, bool repeat);

// The character of the key at physical position code without any modifier (q for the Q
// key, 1 for the 1 key); 0 for keys outside the main block and keys without one.
std::uint8_t plain_character(KeyPosition code);

// The same for the main-block key with the PC scan code scan; 0 when no key has it.
std::uint8_t plain_character_at(std::uint8_t scan);

// The position of the main-block key whose character without modifiers is c; 0 when no key
// has it.
KeyPosition position_with_plain_character(std::uint8_t c);

// The scan code of the key on which the Nordic layout has the character c, plain or with
// Shift; 0 when no key has it. For keys read from a terminal, which reports characters.
std::uint8_t scan_code_of(std::uint8_t c);

}  // namespace tarvelix::keyboard_layout

namespace keyboard_layout = tarvelix::keyboard_layout;
