// Screenshots of the headless machine's screen: the picture in video memory shown through
// the colour registers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace runner {

// A picture as the screen showed it: palette indices and the 6-bit colour registers.
struct Screen {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;     // width * height indices, rows from the top
    std::vector<std::uint8_t> registers;  // 768 bytes, 0 to 63 each
};

// Copies the picture of a width x height mode from video memory, with the colour registers
// as they were when it was completed.
// Reuses the room screen already has.
void capture_screen(int width, int height, Screen* screen);

// Writes the screen to path: an 8-bit palettised PNG with the registers widened to 8 bits
// when path ends in ".png", else the raw palette indices. False with a message on failure.
bool write_screen(const Screen& screen, const std::string& path, std::string* error);

}  // namespace runner
