// The browser's names of key positions (KeyboardEvent.code) as the shared layout's
// positions, so that the web machine reads keys by their place as the SDL machine does.
#pragma once

#include <cstddef>

#include "platform/pc/keyboard_layout.h"

namespace web_machine {

struct KeyCodeName {
    const char* code;  // as KeyboardEvent.code gives it, "KeyQ" say
    keyboard_layout::KeyPosition position;
};

// Every position the layout knows, under the browser's name for it.
extern const KeyCodeName kKeyCodeNames[];
extern const std::size_t kKeyCodeNameCount;

// The position of a KeyboardEvent.code, or 0 for a name the layout does not know.
keyboard_layout::KeyPosition position_of_code(const char* code);

}  // namespace web_machine
