// SDL's keys and modifiers in the terms of the shared layout (see sdl_keymap.h).
#include "platform/sdl/sdl_keymap.h"

namespace tarvelix::sdl_machine {
namespace {

using keyboard_layout::KeyPosition;
using keyboard_layout::Modifiers;
namespace modifier = keyboard_layout::modifier;

Modifiers modifiers_of(std::uint16_t mod) {
    Modifiers result = 0;
    if (mod & KMOD_SHIFT) result |= modifier::kShift;
    if (mod & KMOD_CTRL) result |= modifier::kCtrl;
    if (mod & KMOD_LALT) result |= modifier::kLeftAlt;
    if (mod & KMOD_RALT) result |= modifier::kRightAlt;
    if (mod & KMOD_CAPS) result |= modifier::kCapsLock;
    if (mod & KMOD_NUM) result |= modifier::kNumLock;
    return result;
}

// SDL's scancodes are the USB HID usages that the layout names its keys by.
KeyPosition position_of(SDL_Scancode code) {
    return static_cast<KeyPosition>(code);
}

}  // namespace

KeyDecision decide_key(SDL_Scancode code, std::uint16_t mod, bool repeat) {
    return keyboard_layout::decide_key(position_of(code), modifiers_of(mod), repeat);
}

std::uint8_t plain_character(SDL_Scancode code) {
    return keyboard_layout::plain_character(position_of(code));
}

SDL_Scancode key_with_plain_character(std::uint8_t c) {
    const KeyPosition position = keyboard_layout::position_with_plain_character(c);
    return position == 0 ? SDL_SCANCODE_UNKNOWN : static_cast<SDL_Scancode>(position);
}

}  // namespace tarvelix::sdl_machine
