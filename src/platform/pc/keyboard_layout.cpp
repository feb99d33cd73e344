// The Nordic layout by key position (see keyboard_layout.h), with the BIOS's rules for what
// Shift, Caps Lock, Ctrl, Alt and Num Lock make of a key.
#include "platform/pc/keyboard_layout.h"

namespace tarvelix::keyboard_layout {
namespace {

constexpr std::uint8_t kNone = 0;           // character byte of a key without a character
constexpr std::uint8_t kExtended = 224;     // character byte of the grey cursor-block keys
constexpr std::uint8_t kKeypadScan = 0xE0;  // scan byte of keypad Enter and keypad slash
constexpr std::uint8_t kControlMask = 0x1F;

constexpr KeyPosition letter(char c) {
    return static_cast<KeyPosition>(key::kA + (c - 'a'));
}
constexpr KeyPosition digit(int d) {
    return static_cast<KeyPosition>(d == 0 ? key::kDigit0 : key::kDigit1 + d - 1);
}
constexpr KeyPosition function_key(int n) {
    return static_cast<KeyPosition>(key::kF1 + n - 1);
}
constexpr KeyPosition keypad(int d) {
    return static_cast<KeyPosition>(d == 0 ? key::kKeypad0 : key::kKeypad1 + d - 1);
}

// Code page 437 characters of the layout that ASCII lacks.
constexpr std::uint8_t kSection = 21;          // §
constexpr std::uint8_t kHalf = 171;            // ½
constexpr std::uint8_t kRingA = 134;           // å
constexpr std::uint8_t kRingCapitalA = 143;    // Å
constexpr std::uint8_t kUmlautA = 132;         // ä
constexpr std::uint8_t kUmlautCapitalA = 142;  // Ä
constexpr std::uint8_t kUmlautO = 148;         // ö
constexpr std::uint8_t kUmlautCapitalO = 153;  // Ö
constexpr std::uint8_t kPound = 156;           // £
constexpr std::uint8_t kMicro = 230;           // µ

// One key of the main block: its scan code and its characters plain, with Shift and with
// AltGr (kNone where it has none). Caps Lock acts on letters only.
struct MainKey {
    KeyPosition code;
    std::uint8_t scan;
    std::uint8_t plain;
    std::uint8_t shifted;
    std::uint8_t altgr;
    bool letter;
};

// The currency sign (Shift+4), the acute accent and the diaeresis have no code page 437
// character: those keys store character 0 with their scan code.
constexpr MainKey kMainKeys[] = {
    {key::kEscape, 0x01, 27, 27, kNone, false},
    {key::kGrave, 0x29, kSection, kHalf, kNone, false},
    {digit(1), 0x02, '1', '!', kNone, false},
    {digit(2), 0x03, '2', '"', '@', false},
    {digit(3), 0x04, '3', '#', kPound, false},
    {digit(4), 0x05, '4', kNone, '$', false},
    {digit(5), 0x06, '5', '%', kNone, false},
    {digit(6), 0x07, '6', '&', kNone, false},
    {digit(7), 0x08, '7', '/', '{', false},
    {digit(8), 0x09, '8', '(', '[', false},
    {digit(9), 0x0A, '9', ')', ']', false},
    {digit(0), 0x0B, '0', '=', '}', false},
    {key::kMinus, 0x0C, '+', '?', '\\', false},
    {key::kEquals, 0x0D, kNone, '`', kNone, false},
    {key::kBackspace, 0x0E, 8, 8, kNone, false},
    {key::kTab, 0x0F, 9, 9, kNone, false},
    {letter('q'), 0x10, 'q', 'Q', kNone, true},
    {letter('w'), 0x11, 'w', 'W', kNone, true},
    {letter('e'), 0x12, 'e', 'E', kNone, true},
    {letter('r'), 0x13, 'r', 'R', kNone, true},
    {letter('t'), 0x14, 't', 'T', kNone, true},
    {letter('y'), 0x15, 'y', 'Y', kNone, true},
    {letter('u'), 0x16, 'u', 'U', kNone, true},
    {letter('i'), 0x17, 'i', 'I', kNone, true},
    {letter('o'), 0x18, 'o', 'O', kNone, true},
    {letter('p'), 0x19, 'p', 'P', kNone, true},
    {key::kLeftBracket, 0x1A, kRingA, kRingCapitalA, kNone, true},
    {key::kRightBracket, 0x1B, kNone, '^', '~', false},
    {key::kReturn, 0x1C, 13, 13, kNone, false},
    {letter('a'), 0x1E, 'a', 'A', kNone, true},
    {letter('s'), 0x1F, 's', 'S', kNone, true},
    {letter('d'), 0x20, 'd', 'D', kNone, true},
    {letter('f'), 0x21, 'f', 'F', kNone, true},
    {letter('g'), 0x22, 'g', 'G', kNone, true},
    {letter('h'), 0x23, 'h', 'H', kNone, true},
    {letter('j'), 0x24, 'j', 'J', kNone, true},
    {letter('k'), 0x25, 'k', 'K', kNone, true},
    {letter('l'), 0x26, 'l', 'L', kNone, true},
    {key::kSemicolon, 0x27, kUmlautO, kUmlautCapitalO, kNone, true},
    {key::kApostrophe, 0x28, kUmlautA, kUmlautCapitalA, kNone, true},
    // The key left of Enter on ISO keyboards; machines report it under either name, and on US
    // keyboards the backslash key above Enter sits at the same place in the layout.
    {key::kBackslash, 0x2B, '\'', '*', kNone, false},
    {key::kNonUsHash, 0x2B, '\'', '*', kNone, false},
    {key::kNonUsBackslash, 0x56, '<', '>', '|', false},
    {letter('z'), 0x2C, 'z', 'Z', kNone, true},
    {letter('x'), 0x2D, 'x', 'X', kNone, true},
    {letter('c'), 0x2E, 'c', 'C', kNone, true},
    {letter('v'), 0x2F, 'v', 'V', kNone, true},
    {letter('b'), 0x30, 'b', 'B', kNone, true},
    {letter('n'), 0x31, 'n', 'N', kNone, true},
    {letter('m'), 0x32, 'm', 'M', kMicro, true},
    {key::kComma, 0x33, ',', ';', kNone, false},
    {key::kPeriod, 0x34, '.', ':', kNone, false},
    {key::kSlash, 0x35, '-', '_', kNone, false},
    {key::kSpace, 0x39, ' ', ' ', kNone, false},
};

// Keys that give the same whatever the modifiers: function keys (character 0), the grey
// cursor block (character 224) and the keypad's operators.
struct FixedKey {
    KeyPosition code;
    BiosKey key;
};

constexpr FixedKey kFixedKeys[] = {
    {function_key(1), {kNone, 0x3B}},
    {function_key(2), {kNone, 0x3C}},
    {function_key(3), {kNone, 0x3D}},
    {function_key(4), {kNone, 0x3E}},
    {key::kF5, {kNone, 0x3F}},
    {function_key(6), {kNone, 0x40}},
    {function_key(7), {kNone, 0x41}},
    {function_key(8), {kNone, 0x42}},
    {function_key(9), {kNone, 0x43}},
    {function_key(10), {kNone, 0x44}},
    {function_key(11), {kNone, 0x85}},
    {key::kUp, {kExtended, 0x48}},
    {key::kLeft, {kExtended, 0x4B}},
    {key::kRight, {kExtended, 0x4D}},
    {key::kDown, {kExtended, 0x50}},
    {key::kInsert, {kExtended, 0x52}},
    {key::kDelete, {kExtended, 0x53}},
    {key::kHome, {kExtended, 0x47}},
    {key::kEnd, {kExtended, 0x4F}},
    {key::kPageUp, {kExtended, 0x49}},
    {key::kPageDown, {kExtended, 0x51}},
    {key::kKeypadEnter, {13, kKeypadScan}},
    {key::kKeypadDivide, {'/', kKeypadScan}},
    {key::kKeypadMultiply, {'*', 0x37}},
    {key::kKeypadMinus, {'-', 0x4A}},
    {key::kKeypadPlus, {'+', 0x4E}},
};

// The keypad's digit keys: with Num Lock the digit (a comma on the decimal key, as on
// Nordic keyboards), without it the cursor key printed on it, with character 0.
struct KeypadKey {
    KeyPosition code;
    std::uint8_t scan;
    std::uint8_t with_num_lock;
};

constexpr KeypadKey kKeypadKeys[] = {
    {keypad(7), 0x47, '7'}, {keypad(8), 0x48, '8'},          {keypad(9), 0x49, '9'},
    {keypad(4), 0x4B, '4'}, {keypad(5), 0x4C, '5'},          {keypad(6), 0x4D, '6'},
    {keypad(1), 0x4F, '1'}, {keypad(2), 0x50, '2'},          {keypad(3), 0x51, '3'},
    {keypad(0), 0x52, '0'}, {key::kKeypadPeriod, 0x53, ','},
};

const MainKey* find_main_key(KeyPosition code) {
    for (const MainKey& key : kMainKeys) {
        if (key.code == code) return &key;
    }
    return nullptr;
}

bool is_letter_character(std::uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

KeyDecision store(std::uint8_t character, std::uint8_t scan) {
    return {KeyAction::kStore, {character, scan}};
}

constexpr KeyDecision kIgnored = {KeyAction::kIgnore, {kNone, 0}};

KeyDecision decide_main_key(const MainKey& key, Modifiers mod) {
    if (mod & modifier::kLeftAlt) return store(kNone, key.scan);
    if (mod & modifier::kCtrl) {
        // Ctrl with a letter gives its control code (Ctrl+A is 1); on other keys the BIOS
        // has no character for it.
        if (is_letter_character(key.plain)) return store(key.plain & kControlMask, key.scan);
        return store(kNone, key.scan);
    }
    // A key without a third character gives its plain one with AltGr, as desktops do.
    if ((mod & modifier::kRightAlt) && key.altgr != kNone) return store(key.altgr, key.scan);
    bool upper = (mod & modifier::kShift) != 0;
    if (key.letter && (mod & modifier::kCapsLock)) upper = !upper;
    return store(upper ? key.shifted : key.plain, key.scan);
}

}  // namespace

KeyDecision decide_key(KeyPosition code, Modifiers mod, bool repeat) {
    const bool command_key = code == key::kF12 || (code == key::kF5 && (mod & modifier::kCtrl));
    if (command_key) {
        if (repeat) return kIgnored;
        // With Shift the window's output is saved, the front end's overlay included.
        const KeyAction action =
            (mod & modifier::kShift) ? KeyAction::kWindowScreenshot : KeyAction::kScreenshot;
        return {action, {kNone, 0}};
    }
    if (code == key::kPause) {
        return repeat ? kIgnored : KeyDecision{KeyAction::kPauseKey, {kNone, 0}};
    }
    const bool enter = code == key::kReturn || code == key::kKeypadEnter;
    if (enter && (mod & (modifier::kLeftAlt | modifier::kRightAlt))) {
        return repeat ? kIgnored : KeyDecision{KeyAction::kToggleFullscreen, {kNone, 0}};
    }
    if (const MainKey* key = find_main_key(code)) return decide_main_key(*key, mod);
    for (const FixedKey& key : kFixedKeys) {
        if (key.code == code) return {KeyAction::kStore, key.key};
    }
    for (const KeypadKey& key : kKeypadKeys) {
        if (key.code != code) continue;
        if (mod & modifier::kNumLock) return store(key.with_num_lock, key.scan);
        return store(kNone, key.scan);
    }
    return kIgnored;
}

std::uint8_t plain_character(KeyPosition code) {
    const MainKey* key = find_main_key(code);
    return key != nullptr ? key->plain : kNone;
}

std::uint8_t plain_character_at(std::uint8_t scan) {
    for (const MainKey& key : kMainKeys) {
        if (key.scan == scan) return key.plain;
    }
    return kNone;
}

KeyPosition position_with_plain_character(std::uint8_t c) {
    if (c == kNone) return 0;
    for (const MainKey& key : kMainKeys) {
        if (key.plain == c) return key.code;
    }
    return 0;
}

std::uint8_t scan_code_of(std::uint8_t c) {
    if (c == kNone) return 0;
    for (const MainKey& key : kMainKeys) {
        if (key.plain == c || key.shifted == c) return key.scan;
    }
    return 0;
}

}  // namespace tarvelix::keyboard_layout
