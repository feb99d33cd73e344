// Screenshots of the SDL machine: the picture on the screen as the next free
// tarvelix-NNN.png in the current directory.
#pragma once

#include <cstdint>
#include <string>

#include "platform/sdl_view.h"

namespace sdl_machine {

// The name "tarvelix-NNN.png" (NNN from 000, more digits past 999) of the lowest number n
// from first on for which no file or directory exists in the current directory; empty when
// every number up to the limit is taken.
std::string next_screenshot_name(int first = 0);

// Saves the picture (its size's worth of palette indices, rows from the top) with the
// 768 bytes of 6-bit colour registers it was shown through, under the next free name.
// Returns the name; on failure an empty string, with the reason in error.
std::string save_screenshot(const std::uint8_t* pixels, Size picture, const std::uint8_t* registers,
                            std::string* error);

}  // namespace sdl_machine
