// The low-level module's filled rectangles, horizontal spans and byte store. They write
// straight into drawbuf, step rows by scanline and clip against clipx and clipy.
#pragma once

#include <cstdint>

// Fills the rectangle with corners (x1, y1) and (x2, y2), both included, in any order.
// A bar whose top-left corner lies off the screen is dropped whole; one that reaches
// past clipx or clipy is cut there.
void bar(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::uint8_t colour);

// Fills row y from column xa to column xb, both included, in any order; the right end is
// cut at clipx. A row outside 0..clipy or a left end past clipx draws nothing; a left end
// below 0 is cut at 0.
void HORLINE(std::int16_t xa, std::int16_t xb, std::int16_t y, std::uint8_t colour);

// Stores value at address.
void MEMB(std::uint8_t* address, std::uint8_t value);
