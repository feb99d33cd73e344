// Outlines of axis-aligned ellipses and circles, set pixel by pixel through putpixel.
#pragma once

#include <cstdint>

// The ellipse round (x1, y1) with horizontal radius xa and vertical radius ya in colour
// col: a pixel in every column and in every row of the curve. Nothing for a radius <= 0.
void ellipse(int x1, int y1, int xa, int ya, std::uint8_t col);

// ellipse(x1, y1, r, r, col).
void circle(int x1, int y1, int r, std::uint8_t col);
