// Lines and rectangle outlines, set pixel by pixel through putpixel.
#pragma once

#include <cstdint>

// The line from (x1, y1) to (x2, y2), both ends included, in colour c. A sloped line is
// stepped along its longer axis from the single-precision slope and intercept through
// (x1, y1), truncated toward zero.
void line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::uint8_t c);

// The outline of the rectangle with corners (x1, y1) and (x2, y2): top, right, bottom
// and left edge, in that order.
void rectangle(int x1, int y1, int x2, int y2, std::uint8_t c);
