// The Nordic layout by key position (see sdl_keymap.h), with the BIOS's rules for what
// Shift, Caps Lock, Ctrl, Alt and Num Lock make of a key.
#include "platform/sdl_keymap.h"

namespace sdl_machine {
namespace {

constexpr std::uint8_t kNone = 0;           // character byte of a key without a character
constexpr std::uint8_t kExtended = 224;     // character byte of the grey cursor-block keys
constexpr std::uint8_t kKeypadScan = 0xE0;  // scan byte of keypad Enter and keypad slash
constexpr std::uint8_t kControlMask = 0x1F;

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
    SDL_Scancode code;
    std::uint8_t scan;
    std::uint8_t plain;
    std::uint8_t shifted;
    std::uint8_t altgr;
    bool letter;
};

// The currency sign (Shift+4), the acute accent and the diaeresis have no code page 437
// character: those keys store character 0 with their scan code.
constexpr MainKey kMainKeys[] = {
    {SDL_SCANCODE_ESCAPE, 0x01, 27, 27, kNone, false},
    {SDL_SCANCODE_GRAVE, 0x29, kSection, kHalf, kNone, false},
    {SDL_SCANCODE_1, 0x02, '1', '!', kNone, false},
    {SDL_SCANCODE_2, 0x03, '2', '"', '@', false},
    {SDL_SCANCODE_3, 0x04, '3', '#', kPound, false},
    {SDL_SCANCODE_4, 0x05, '4', kNone, '$', false},
    {SDL_SCANCODE_5, 0x06, '5', '%', kNone, false},
    {SDL_SCANCODE_6, 0x07, '6', '&', kNone, false},
    {SDL_SCANCODE_7, 0x08, '7', '/', '{', false},
    {SDL_SCANCODE_8, 0x09, '8', '(', '[', false},
    {SDL_SCANCODE_9, 0x0A, '9', ')', ']', false},
    {SDL_SCANCODE_0, 0x0B, '0', '=', '}', false},
    {SDL_SCANCODE_MINUS, 0x0C, '+', '?', '\\', false},
    {SDL_SCANCODE_EQUALS, 0x0D, kNone, '`', kNone, false},
    {SDL_SCANCODE_BACKSPACE, 0x0E, 8, 8, kNone, false},
    {SDL_SCANCODE_TAB, 0x0F, 9, 9, kNone, false},
    {SDL_SCANCODE_Q, 0x10, 'q', 'Q', kNone, true},
    {SDL_SCANCODE_W, 0x11, 'w', 'W', kNone, true},
    {SDL_SCANCODE_E, 0x12, 'e', 'E', kNone, true},
    {SDL_SCANCODE_R, 0x13, 'r', 'R', kNone, true},
    {SDL_SCANCODE_T, 0x14, 't', 'T', kNone, true},
    {SDL_SCANCODE_Y, 0x15, 'y', 'Y', kNone, true},
    {SDL_SCANCODE_U, 0x16, 'u', 'U', kNone, true},
    {SDL_SCANCODE_I, 0x17, 'i', 'I', kNone, true},
    {SDL_SCANCODE_O, 0x18, 'o', 'O', kNone, true},
    {SDL_SCANCODE_P, 0x19, 'p', 'P', kNone, true},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A, kRingA, kRingCapitalA, kNone, true},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B, kNone, '^', '~', false},
    {SDL_SCANCODE_RETURN, 0x1C, 13, 13, kNone, false},
    {SDL_SCANCODE_A, 0x1E, 'a', 'A', kNone, true},
    {SDL_SCANCODE_S, 0x1F, 's', 'S', kNone, true},
    {SDL_SCANCODE_D, 0x20, 'd', 'D', kNone, true},
    {SDL_SCANCODE_F, 0x21, 'f', 'F', kNone, true},
    {SDL_SCANCODE_G, 0x22, 'g', 'G', kNone, true},
    {SDL_SCANCODE_H, 0x23, 'h', 'H', kNone, true},
    {SDL_SCANCODE_J, 0x24, 'j', 'J', kNone, true},
    {SDL_SCANCODE_K, 0x25, 'k', 'K', kNone, true},
    {SDL_SCANCODE_L, 0x26, 'l', 'L', kNone, true},
    {SDL_SCANCODE_SEMICOLON, 0x27, kUmlautO, kUmlautCapitalO, kNone, true},
    {SDL_SCANCODE_APOSTROPHE, 0x28, kUmlautA, kUmlautCapitalA, kNone, true},
    // The key left of Enter on ISO keyboards; SDL reports it under either name, and on US
    // keyboards the backslash key above Enter sits at the same place in the layout.
    {SDL_SCANCODE_BACKSLASH, 0x2B, '\'', '*', kNone, false},
    {SDL_SCANCODE_NONUSHASH, 0x2B, '\'', '*', kNone, false},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56, '<', '>', '|', false},
    {SDL_SCANCODE_Z, 0x2C, 'z', 'Z', kNone, true},
    {SDL_SCANCODE_X, 0x2D, 'x', 'X', kNone, true},
    {SDL_SCANCODE_C, 0x2E, 'c', 'C', kNone, true},
    {SDL_SCANCODE_V, 0x2F, 'v', 'V', kNone, true},
    {SDL_SCANCODE_B, 0x30, 'b', 'B', kNone, true},
    {SDL_SCANCODE_N, 0x31, 'n', 'N', kNone, true},
    {SDL_SCANCODE_M, 0x32, 'm', 'M', kMicro, true},
    {SDL_SCANCODE_COMMA, 0x33, ',', ';', kNone, false},
    {SDL_SCANCODE_PERIOD, 0x34, '.', ':', kNone, false},
    {SDL_SCANCODE_SLASH, 0x35, '-', '_', kNone, false},
    {SDL_SCANCODE_SPACE, 0x39, ' ', ' ', kNone, false},
};

// Keys that give the same whatever the modifiers: function keys (character 0), the grey
// cursor block (character 224) and the keypad's operators.
struct FixedKey {
    SDL_Scancode code;
    BiosKey key;
};

constexpr FixedKey kFixedKeys[] = {
    {SDL_SCANCODE_F1, {kNone, 0x3B}},
    {SDL_SCANCODE_F2, {kNone, 0x3C}},
    {SDL_SCANCODE_F3, {kNone, 0x3D}},
    {SDL_SCANCODE_F4, {kNone, 0x3E}},
    {SDL_SCANCODE_F5, {kNone, 0x3F}},
    {SDL_SCANCODE_F6, {kNone, 0x40}},
    {SDL_SCANCODE_F7, {kNone, 0x41}},
    {SDL_SCANCODE_F8, {kNone, 0x42}},
    {SDL_SCANCODE_F9, {kNone, 0x43}},
    {SDL_SCANCODE_F10, {kNone, 0x44}},
    {SDL_SCANCODE_F11, {kNone, 0x85}},
    {SDL_SCANCODE_UP, {kExtended, 0x48}},
    {SDL_SCANCODE_LEFT, {kExtended, 0x4B}},
    {SDL_SCANCODE_RIGHT, {kExtended, 0x4D}},
    {SDL_SCANCODE_DOWN, {kExtended, 0x50}},
    {SDL_SCANCODE_INSERT, {kExtended, 0x52}},
    {SDL_SCANCODE_DELETE, {kExtended, 0x53}},
    {SDL_SCANCODE_HOME, {kExtended, 0x47}},
    {SDL_SCANCODE_END, {kExtended, 0x4F}},
    {SDL_SCANCODE_PAGEUP, {kExtended, 0x49}},
    {SDL_SCANCODE_PAGEDOWN, {kExtended, 0x51}},
    {SDL_SCANCODE_KP_ENTER, {13, kKeypadScan}},
    {SDL_SCANCODE_KP_DIVIDE, {'/', kKeypadScan}},
    {SDL_SCANCODE_KP_MULTIPLY, {'*', 0x37}},
    {SDL_SCANCODE_KP_MINUS, {'-', 0x4A}},
    {SDL_SCANCODE_KP_PLUS, {'+', 0x4E}},
};

// The keypad's digit keys: with Num Lock the digit (a comma on the decimal key, as on
// Nordic keyboards), without it the cursor key printed on it, with character 0.
struct KeypadKey {
    SDL_Scancode code;
    std::uint8_t scan;
    std::uint8_t with_num_lock;
};

constexpr KeypadKey kKeypadKeys[] = {
    {SDL_SCANCODE_KP_7, 0x47, '7'},      {SDL_SCANCODE_KP_8, 0x48, '8'},
    {SDL_SCANCODE_KP_9, 0x49, '9'},      {SDL_SCANCODE_KP_4, 0x4B, '4'},
    {SDL_SCANCODE_KP_5, 0x4C, '5'},      {SDL_SCANCODE_KP_6, 0x4D, '6'},
    {SDL_SCANCODE_KP_1, 0x4F, '1'},      {SDL_SCANCODE_KP_2, 0x50, '2'},
    {SDL_SCANCODE_KP_3, 0x51, '3'},      {SDL_SCANCODE_KP_0, 0x52, '0'},
    {SDL_SCANCODE_KP_PERIOD, 0x53, ','},
};

const MainKey* find_main_key(SDL_Scancode code) {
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

KeyDecision decide_main_key(const MainKey& key, std::uint16_t mod) {
    if (mod & KMOD_LALT) return store(kNone, key.scan);
    if (mod & KMOD_CTRL) {
        // Ctrl with a letter gives its control code (Ctrl+A is 1); on other keys the BIOS
        // has no character for it.
        if (is_letter_character(key.plain)) return store(key.plain & kControlMask, key.scan);
        return store(kNone, key.scan);
    }
    // A key without a third character gives its plain one with AltGr, as desktops do.
    if ((mod & KMOD_RALT) && key.altgr != kNone) return store(key.altgr, key.scan);
    bool upper = (mod & KMOD_SHIFT) != 0;
    if (key.letter && (mod & KMOD_CAPS)) upper = !upper;
    return store(upper ? key.shifted : key.plain, key.scan);
}

}  // namespace

KeyDecision decide_key(SDL_Scancode code, std::uint16_t mod, bool repeat) {
    const bool command_key =
        code == SDL_SCANCODE_F12 || (code == SDL_SCANCODE_F5 && (mod & KMOD_CTRL));
    if (command_key) return repeat ? kIgnored : KeyDecision{KeyAction::kScreenshot, {kNone, 0}};
    if (code == SDL_SCANCODE_PAUSE) {
        return repeat ? kIgnored : KeyDecision{KeyAction::kPauseKey, {kNone, 0}};
    }
    const bool enter = code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER;
    if (enter && (mod & KMOD_ALT)) {
        return repeat ? kIgnored : KeyDecision{KeyAction::kToggleFullscreen, {kNone, 0}};
    }
    if (const MainKey* key = find_main_key(code)) return decide_main_key(*key, mod);
    for (const FixedKey& key : kFixedKeys) {
        if (key.code == code) return {KeyAction::kStore, key.key};
    }
    for (const KeypadKey& key : kKeypadKeys) {
        if (key.code != code) continue;
        if (mod & KMOD_NUM) return store(key.with_num_lock, key.scan);
        return store(kNone, key.scan);
    }
    return kIgnored;
}

std::uint8_t plain_character(SDL_Scancode code) {
    const MainKey* key = find_main_key(code);
    return key != nullptr ? key->plain : kNone;
}

SDL_Scancode key_with_plain_character(std::uint8_t c) {
    for (const MainKey& key : kMainKeys) {
        if (key.plain == c && c != kNone) return key.code;
    }
    return SDL_SCANCODE_UNKNOWN;
}

std::uint8_t plain_character_at(std::uint8_t scan) {
    for (const MainKey& key : kMainKeys) {
        if (key.scan == scan) return key.plain;
    }
    return kNone;
}

std::uint8_t scan_code_of(std::uint8_t c) {
    if (c == kNone) return 0;
    for (const MainKey& key : kMainKeys) {
        if (key.plain == c || key.shifted == c) return key.scan;
    }
    return 0;
}

}  // namespace sdl_machine
