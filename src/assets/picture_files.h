// The library's picture files in memory, checked as they are decoded: image files (an
// image block: 16-bit width, 16-bit height, then the pixels) and compressed full-screen
// files (width, height, the 768-byte palette, then runs of colour and count), and a
// palette shown as a swatch.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/png_pictures.h"

namespace assets {

constexpr std::size_t kImageHeaderBytes = 4;
constexpr int kLargestImageSide = 65535;         // width and height are 16-bit numbers
constexpr std::size_t kScreenHeaderBytes = 772;  // width, height and the palette
constexpr int kLongestRun = 255;
constexpr int kSwatchCell = 16;  // a swatch shows each entry as a square of 16 x 16 pixels

// The pixels of an image file: its header's width and height, and the first
// width x height bytes behind the header (later bytes are ignored, as the game does).
// Fails when the file is shorter than its header, the image is empty (no PNG can hold
// it), or the pixels the header claims are not all there. The palette is left empty. The
// pixels keep the bytes' own block (handed over with std::move, a large image is not
// held twice).
bool decode_image_file(std::vector<std::uint8_t> bytes, png_pictures::Picture* picture,
                       std::string* problem);

// The 4-byte header of an image file: the picture's width and height.
std::vector<std::uint8_t> image_file_header(const png_pictures::Picture& picture);

// The image file of a picture of at most 65535 x 65535 pixels.
std::vector<std::uint8_t> encode_image_file(const png_pictures::Picture& picture);

// Whether width x height is the picture size of one of the five display modes.
bool is_screen_size(int width, int height);
// "640 x 400, 640 x 480, 800 x 600, 1024 x 768 or 320 x 200", for messages.
std::string screen_sizes_text();

// A compressed screen file as a picture with its palette widened to 8 bits. Fails when
// the file is shorter than its head, its size is none of the five modes', a palette
// component lies above 63, or its runs end before the picture is covered. Runs of count
// 0 store nothing; bytes after the last run are ignored.
bool decode_screen_file(const std::vector<std::uint8_t>& bytes, png_pictures::Picture* picture,
                        std::string* problem);

// The compressed screen file of a picture of a mode's size with its 6-bit palette
// (768 bytes): runs of at most 255 pixels in buffer order, across row ends.
std::vector<std::uint8_t> encode_screen_file(const png_pictures::Picture& picture,
                                             const std::uint8_t* palette6);

// An 8-bit palette (768 bytes) as the 6-bit one the colour registers take.
std::vector<std::uint8_t> narrow_palette(const std::vector<std::uint8_t>& palette8);

// A 256 x 256 picture of a 6-bit palette: 16 x 16 cells, entry 16 * row + column.
png_pictures::Picture palette_swatch(const std::uint8_t* palette6);

}  // namespace assets
