// The keyboard by physical position on the SDL machine: SDL's scancodes and modifier bits
// read through the shared Nordic layout (keyboard_layout.h). Pure functions, so they can be
// checked without a display.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/pc/keyboard_layout.h"

namespace tarvelix::sdl_machine {

using keyboard_layout::BiosKey;
using keyboard_layout::kEscapeKey;
using keyboard_layout::KeyAction;
using keyboard_layout::KeyDecision;
using keyboard_layout::plain_character_at;
using keyboard_layout::scan_code_of;

// Decides what a press (or, with repeat true, a repetition) of the key at physical position
// code does while the modifiers mod (SDL's KMOD_* bits, Caps Lock and Num Lock included)
// are in force, as keyboard_layout::decide_key does.
KeyDecision decide_key(SDL_Scancode code, std::uint16_t mod, bool repeat);

// The character of the key at physical position code without any modifier, as
// keyboard_layout::plain_character gives it.
std::uint8_t plain_character(SDL_Scancode code);

// The key whose character without modifiers is c; SDL_SCANCODE_UNKNOWN when none has it.
SDL_Scancode key_with_plain_character(std::uint8_t c);

}  // namespace tarvelix::sdl_machine

namespace sdl_machine = tarvelix::sdl_machine;
