// Lines and rectangle outlines, pixel by pixel through putpixel.
#include <algorithm>
#include <cstdlib>

#include "tarvelix/tarvelix.h"

namespace tarvelix {

namespace {

void vertical(int x, int y_from, int y_to, std::uint8_t c) {
    for (int n = std::min(y_from, y_to); n <= std::max(y_from, y_to); ++n) putpixel(x, n, c);
}

void horizontal(int x_from, int x_to, int y, std::uint8_t c) {
    for (int n = std::min(x_from, x_to); n <= std::max(x_from, x_to); ++n) putpixel(n, y, c);
}

}  // namespace

// Both ends included. A sloped line is stepped along its longer axis from the
// single-precision slope and intercept through (x1, y1), truncated toward zero.
void line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::uint8_t c) {
    const int dy = std::abs(y1 - y2);
    const int dx = std::abs(x1 - x2);
    if (dx == 0) {
        vertical(x1, y1, y2, c);
        return;
    }
    if (dy == 0) {
        horizontal(x1, x2, y1, c);
        return;
    }
    // Slope and intercept are kept in single precision on purpose: that rounding decides
    // some pixels, so line(0, 0, 10, 7) ends at (10, 6) while line(10, 7, 0, 0) ends at
    // (10, 7).
    const float k = static_cast<float>(static_cast<double>(y2 - y1) / (x2 - x1));
    const float m = static_cast<float>(y1 - static_cast<double>(k) * x1);
    const double slope = k;
    const double intercept = m;
    // Every row and column worked out below lies within a few times 65536 of the
    // endpoints, so each conversion to int is in range.
    if (dx > dy) {
        for (int n = std::min<int>(x1, x2); n <= std::max<int>(x1, x2); ++n)
            putpixel(n, static_cast<int>(slope * n + intercept), c);
    } else {
        for (int n = std::min<int>(y1, y2); n <= std::max<int>(y1, y2); ++n)
            putpixel(static_cast<int>((n - intercept) / slope), n, c);
    }
}

// Top, right, bottom and left edge, in that order, each a line.
void rectangle(int x1, int y1, int x2, int y2, std::uint8_t c) {
    const auto left = static_cast<std::int16_t>(x1);
    const auto top = static_cast<std::int16_t>(y1);
    const auto right = static_cast<std::int16_t>(x2);
    const auto bottom = static_cast<std::int16_t>(y2);
    line(left, top, right, top, c);
    line(right, top, right, bottom, c);
    line(right, bottom, left, bottom, c);
    line(left, bottom, left, top, c);
}

}  // namespace tarvelix
