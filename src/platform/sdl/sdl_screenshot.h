// Screenshots of the SDL machine: the picture on the screen, or the window's whole output
// with the front end's overlay, as the next free tarvelix-NNN.png in the current directory,
// or in a folder of the front end's choice.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sdl/sdl_view.h"

namespace tarvelix::sdl_machine {

// The name "tarvelix-NNN.png" (NNN from 000, more digits past 999) of the lowest number n
// from first on for which no file or directory exists in folder (the current directory when
// empty), with the folder in front; empty when every number up to the limit is taken.
std::string next_screenshot_name(int first = 0, const std::string& folder = std::string());

// Saves the picture (its size's worth of palette indices, rows from the top) with the
// 768 bytes of 6-bit colour registers it was shown through, under the next free name in
// folder (the current directory when empty). Returns the path; on failure an empty
// string, with the reason in error.
std::string save_screenshot(const std::uint8_t* pixels, Size picture, const std::uint8_t* registers,
                            std::string* error, const std::string& folder = std::string());

// Saves a colour picture of the window's output (3 bytes a pixel: red, green, blue, rows
// from the top) under the next free name in folder, as save_screenshot does.
std::string save_window_screenshot(const std::vector<std::uint8_t>& rgb, Size output,
                                   std::string* error, const std::string& folder = std::string());

}  // namespace tarvelix::sdl_machine

namespace sdl_machine = tarvelix::sdl_machine;
