// What the text and image routines should leave in the picture, worked out pixel by pixel
// from their rules on a copy of the buffer. For the state of a single successful mode
// set, where the picture is Vesa.xsize x Vesa.ysize bytes, rows Vesa.xsize apart, and the
// low-level module's limits describe the same picture.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

// Sets pixel (x, y) of picture when it lies on the screen.
void model_pixel(std::uint8_t* picture, std::int64_t x, std::int64_t y, std::uint8_t colour);

// printchar(x, y, asci, color) and textxy(sx, sy, string, color) on picture.
void model_printchar(std::uint8_t* picture, int x, int y, std::uint8_t asci, std::uint8_t color);
void model_textxy(std::uint8_t* picture, int sx, int sy, const char* string, std::uint8_t color);

// The image block of block_bytes bytes (SIZE_MAX: as many as its header says) drawn with
// its top-left pixel at (x, y): the rows it holds whole, every pixel that lies on the
// screen. What putimage draws of a slot's block on either of its paths.
void model_image(std::uint8_t* picture, std::int64_t x, std::int64_t y, const std::uint8_t* block,
                 std::size_t block_bytes);

// putimage's result for a block in the slot (null: an empty slot) at (x1, y1).
int model_putimage_result(int x1, int y1, const std::uint8_t* block);

// Checks that _GETIMAGE(x1, y1, x2, y2) wrote the block that capturing picture into room
// bytes must give (room below the 4-byte header: nothing at all), and left the bytes after
// it as they were, all untouched; reports a finding of call otherwise.
void check_capture(const std::uint8_t* picture, int x1, int y1, int x2, int y2,
                   const std::uint8_t* destination, std::uint8_t untouched, std::size_t room,
                   const char* call);

}  // namespace fuzz
