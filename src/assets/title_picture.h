// The title picture of the intro screen, drawn with the library's own routines on the
// headless machine: a night sky with a striped sun over a grid floor, worm trails with
// their gaps, and the name in large letters. The colours are indices into creator.pal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assets {

constexpr int kTitleWidth = 155;
constexpr int kTitleHeight = 153;

// Entries of creator.pal that the picture uses (the source palette text describes them).
constexpr std::uint8_t kFloorRamp = 16;  // 16 entries, dim to bright violet
constexpr std::uint8_t kSunRamp = 32;    // 16 entries, red to yellow
constexpr std::uint8_t kTitleRamp = 48;  // 16 entries, pale yellow to orange
constexpr std::uint8_t kStarGreys = 64;  // 16 entries, dim to bright grey
constexpr std::uint8_t kSkyRamp = 80;    // 16 entries, black to deep purple
constexpr int kRampLength = 16;

// Draws the picture with the font file font_path (for the name) and returns it as an
// image block (16-bit width and height, then the pixels). Sets display mode 4 on the
// machine. Fails, with a message, when the font cannot be read or the mode not set.
bool draw_title_picture(const std::string& font_path, std::vector<std::uint8_t>* block,
                        std::string* error);

}  // namespace assets
