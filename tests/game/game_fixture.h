// A fixture for the game's tests: a fresh headless machine, the game's globals as at
// program start, a display mode set up, and a scratch directory as the current directory
// for the data files a test writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/headless_fixture.h"

namespace game_test {

constexpr std::uint8_t kBorder = 15;

// Puts the worm and key tables, the game's settings, the font and the random numbers
// back to their state at program start.
void reset_game_state();

// Writes bytes to the file name in the current directory.
void write_file(const std::string& name, const std::vector<std::uint8_t>& bytes);

// A palette whose entry i is (i mod 64, (i + 21) mod 64, (i + 42) mod 64).
std::vector<std::uint8_t> test_palette();

// A font of 2016 bytes in which every glyph but the space's has only the top-left pixel
// of its cell set, so that each character drawn leaves one pixel at its cell's corner.
std::vector<std::uint8_t> corner_dot_font();

// The buffer's picture of the current mode as a copy.
std::vector<std::uint8_t> buffer_picture();

// The picture presented last: the start of video memory, as large as the mode's picture.
std::vector<std::uint8_t> presented_picture();

// An empty picture of the current mode with the border in colour 15.
std::vector<std::uint8_t> board_with_border();

// Sets the five pixels of the cross round (x, y) in picture (current mode's width).
void put_cross(std::vector<std::uint8_t>* picture, int x, int y, std::uint8_t colour);

}  // namespace game_test

class GameTest : public HeadlessTest {
  protected:
    // Starts in display mode 0 (640 x 400); SetUpMode changes it.
    void SetUp() override;
    void TearDown() override;
    void SetUpMode(std::uint8_t mode);

  private:
    std::string previous_directory_;
    std::string scratch_;
};
