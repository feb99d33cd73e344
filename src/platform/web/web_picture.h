// The web machine's picture for the canvas: palette indices shown through the colour
// registers as the RGBA bytes of an ImageData, enlarged by whole numbers as the canvas shows
// them, brought up to date in the rectangles that changed, so that a frame in which a few
// worms moved converts and draws a few small rectangles. Pure, so it can be checked natively.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace web_machine {

// A 6-bit colour register component (0 to 63) as the 8 bits a canvas takes, 63 becoming
// 255, as a VGA's converter shows it.
constexpr std::uint8_t widen_component(std::uint8_t v) {
    return static_cast<std::uint8_t>((v & 0x3F) << 2 | (v & 0x3F) >> 4);
}

// Writes count pixels of palette indices as red, green, blue, 255 each into rgba
// (4 * count bytes), the colours taken from the 768 bytes of the registers.
void indices_to_rgba(const std::uint8_t* indices, std::size_t count, const std::uint8_t* registers,
                     std::uint8_t* rgba);

// Columns x to x + width - 1 of rows y to y + height - 1 of a picture.
struct PictureRect {
    std::int32_t x;
    std::int32_t y;
    std::int32_t width;
    std::int32_t height;
};

// Changed rows closer than this are converted and drawn as one rectangle: a few unchanged
// rows cost less than another call of the canvas.
constexpr int kRunGap = 4;

// The picture as the canvas last got it.
struct ShownPicture {
    int width = 0;
    int height = 0;
    int enlarge_x = 1;  // each pixel shown as enlarge_x x enlarge_y canvas pixels
    int enlarge_y = 1;
    std::vector<std::uint8_t> indices;    // width * height, as last converted
    std::vector<std::uint8_t> registers;  // the 768 bytes they were converted with
    // 4 * width * enlarge_x * height * enlarge_y: the enlarged picture, rows from the top.
    std::vector<std::uint8_t> rgba;
    std::vector<PictureRect> changed;  // what the last update converted anew, in picture pixels
};

// Brings shown up to date with a width x height picture of indices and the registers,
// enlarged as asked (1 or more each way): the rectangles round the pixels that differ from
// what it holds are converted, all of the picture after a change of size, of enlargement or
// of the registers, and listed in changed (empty when nothing changed).
void update_shown_picture(const std::uint8_t* indices, int width, int height,
                          const std::uint8_t* registers, int enlarge_x, int enlarge_y,
                          ShownPicture* shown);

}  // namespace web_machine
