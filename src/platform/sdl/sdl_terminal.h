// Keys from the terminal, for when the SDL machine has no display: standard input in raw
// mode (no echo, no line editing; Ctrl+C still raises SIGINT), and the translation of what
// a terminal sends (UTF-8 text, escape sequences) into BIOS keyboard buffer entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/sdl/sdl_keymap.h"

namespace tarvelix::sdl_machine {

// Translates one chunk of terminal input into key presses, appended to keys in order:
// printable ASCII and UTF-8 characters of code page 437 as themselves, Enter, Backspace,
// Tab and control codes, the escape sequences of the cursor and function keys as the PC
// keys (character 0 or 224 with the scan code). An Escape byte that no sequence follows
// is the Escape key. Characters code page 437 lacks are dropped.
void translate_terminal_input(const std::uint8_t* bytes, std::size_t count,
                              std::vector<BiosKey>* keys);

// Puts standard input into raw mode when it is a terminal; returns whether it is one. The
// terminal's own settings come back with restore_terminal, registered with atexit here.
bool start_terminal_keys();

// Back to the settings the terminal had before start_terminal_keys; safe in a signal
// handler, and harmless when raw mode was never set.
void restore_terminal();

// Appends the keys typed on the terminal since the last call, without waiting.
void read_terminal_keys(std::vector<BiosKey>* keys);

}  // namespace tarvelix::sdl_machine

namespace sdl_machine = tarvelix::sdl_machine;
