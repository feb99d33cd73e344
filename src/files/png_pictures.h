// Pictures of palette indices to and from PNG files (8-bit palettised), for the tools, the
// machines' and the runner's screenshots and the tests; and colour pictures (8-bit RGB) to
// PNG files, for what a window shows besides the picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarvelix::png_pictures {

// A picture of palette indices with its palette of 256 entries, 8 bits per component.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;   // width * height indices, rows from the top
    std::vector<std::uint8_t> palette;  // 768 bytes: red, green, blue per entry, 0 to 255
};

// A picture of colours, 3 bytes a pixel.
struct ColourPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // width * height * 3 bytes: red, green, blue, rows from the top
};

// A 6-bit colour register component (0 to 63) as 8 bits, 63 becoming 255.
constexpr std::uint8_t widen_component(std::uint8_t v) {
    return static_cast<std::uint8_t>((v & 0x3F) << 2 | (v & 0x3F) >> 4);
}
// An 8-bit component as 6 bits (rounded to the nearest).
constexpr std::uint8_t narrow_component(std::uint8_t v) {
    return static_cast<std::uint8_t>((v * 63 + 127) / 255);
}

// A palette of 256 6-bit entries (768 bytes, as the colour registers hold it) widened.
std::vector<std::uint8_t> widen_palette(const std::uint8_t* palette6);

// Writes the picture as an 8-bit palettised PNG. The file appears whole or not at all:
// it is written under a temporary name beside it and renamed. On failure returns false
// and puts a message naming the file and the problem in error.
bool write_png(const std::string& path, const Picture& picture, std::string* error);

// Writes the picture as an 8-bit RGB PNG, whole or not at all, as write_png does.
bool write_colour_png(const std::string& path, const ColourPicture& picture, std::string* error);

// Reads a palettised PNG of 1, 2, 4 or 8 bits per pixel as one index per pixel (a
// palette of up to 256 entries; missing entries read as black). On failure (missing,
// not a PNG, another kind of PNG, truncated or damaged, or claiming more pixels than
// its size can hold) returns false and puts a message naming the file and the problem
// in error.
bool read_png(const std::string& path, Picture* picture, std::string* error);

}  // namespace tarvelix::png_pictures

namespace png_pictures = tarvelix::png_pictures;
