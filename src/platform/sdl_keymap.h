// The keyboard by physical position: what a key press on the SDL machine becomes, as the
// Nordic (Swedish/Finnish) layout puts code page 437 characters on the keys, whatever
// layout the desktop uses. Pure functions, so they can be checked without a display.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace sdl_machine {

// One entry of the BIOS keyboard buffer: a code page 437 character (0 or 224 for a key
// without one) and the PC scan code (set 1) of the key.
struct BiosKey {
    std::uint8_t character;
    std::uint8_t scan;
};

constexpr BiosKey kEscapeKey = {27, 0x01};

// What a key press asks the machine to do.
enum class KeyAction {
    kIgnore,            // a modifier, an unknown key, or a repeat of a command key
    kStore,             // put the key into the BIOS keyboard buffer
    kScreenshot,        // F12 or Ctrl+F5: save the picture shown
    kToggleFullscreen,  // Alt+Enter
    kPauseKey,          // the Pause key, which the BIOS buffer never holds
};

struct KeyDecision {
    KeyAction action;
    BiosKey key;  // meaningful for kStore only
};

// Decides what a press (or, with repeat true, a repetition) of the key at physical position
// code does while the modifiers mod (SDL's KMOD_* bits, Caps Lock and Num Lock included)
// are in force. Shift and Caps Lock give upper-case letters; Ctrl with a letter gives its
// control code; left Alt with a key gives character 0 with the key's scan code; right Alt
// is AltGr, with the layout's third characters.
KeyDecision decide_key(SDL_Scancode code, std::uint16_t mod, bool repeat);

// The character of the key at physical position code without any modifier (q for the Q
// key, 1 for the 1 key); 0 for keys outside the main block and keys without one.
std::uint8_t plain_character(SDL_Scancode code);

// The same for the main-block key with the PC scan code scan; 0 when no key has it.
std::uint8_t plain_character_at(std::uint8_t scan);

// The key whose character without modifiers is c; SDL_SCANCODE_UNKNOWN when none has it.
SDL_Scancode key_with_plain_character(std::uint8_t c);

// The scan code of the key on which the Nordic layout has the character c, plain or with
// Shift; 0 when no key has it. For keys read from a terminal, which reports characters.
std::uint8_t scan_code_of(std::uint8_t c);

}  // namespace sdl_machine
