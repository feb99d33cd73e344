// Lines and rectangle outlines, pixel by pixel as putpixel sets them.
#include <algorithm>
#include <cstdlib>

#include "draw/pixel_writers.h"
#include "tarvelix/tarvelix.h"

namespace tarvelix {

namespace {

// The steps first to last along an axis of extent pixels (0 to extent - 1) that can set a
// pixel; the rest lie off the picture, where the mode's writer would ignore them.
struct Steps {
    int first;
    int last;
};
Steps steps_on(int from, int to, std::int64_t extent) {
    return {std::max(std::min(from, to), 0),
            static_cast<int>(std::min<std::int64_t>(std::max(from, to), extent - 1))};
}

void vertical(int x, int y_from, int y_to, std::uint8_t c) {
    draw::DirectWriter writer{};
    if (!draw::direct_writer(writer)) {
        for (int n = std::min(y_from, y_to); n <= std::max(y_from, y_to); ++n) putpixel(x, n, c);
        return;
    }
    if (!draw::column_on(writer, x)) return;
    const Steps rows = steps_on(y_from, y_to, writer.rows);
    for (int n = rows.first; n <= rows.last; ++n) draw::row_start(writer, n)[x] = c;
}

void horizontal(int x_from, int x_to, int y, std::uint8_t c) {
    draw::DirectWriter writer{};
    if (!draw::direct_writer(writer)) {
        for (int n = std::min(x_from, x_to); n <= std::max(x_from, x_to); ++n) putpixel(n, y, c);
        return;
    }
    if (!draw::row_on(writer, y)) return;
    const Steps columns = steps_on(x_from, x_to, writer.columns);
    std::uint8_t* row = draw::row_start(writer, y);
    for (int n = columns.first; n <= columns.last; ++n) row[n] = c;
}

void set(const draw::DirectWriter& writer, std::int64_t x, std::int64_t y, std::uint8_t c) {
    if (draw::column_on(writer, x) && draw::row_on(writer, y)) draw::row_start(writer, y)[x] = c;
}

}  // namespace

// Both ends included. A sloped line is stepped along its longer axis from the
// single-precision slope and intercept through (x1, y1), truncated toward zero.
void line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::uint8_t c) {
    if (Vesa.gramode >= kModeCount) {
        // Without a writer every putpixel only stores its error text; one call leaves
        // what all of them would.
        putpixel(x1, y1, c);
        return;
    }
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
    draw::DirectWriter writer{};
    if (!draw::direct_writer(writer)) {
        if (dx > dy) {
            for (int n = std::min<int>(x1, x2); n <= std::max<int>(x1, x2); ++n)
                putpixel(n, static_cast<int>(slope * n + intercept), c);
        } else {
            for (int n = std::min<int>(y1, y2); n <= std::max<int>(y1, y2); ++n)
                putpixel(static_cast<int>((n - intercept) / slope), n, c);
        }
        return;
    }
    // With a clip rectangle only the steps along the picture's columns (or rows) can set
    // a pixel.
    if (dx > dy) {
        const Steps columns = steps_on(x1, x2, writer.columns);
        for (int n = columns.first; n <= columns.last; ++n)
            set(writer, n, static_cast<int>(slope * n + intercept), c);
    } else {
        const Steps rows = steps_on(y1, y2, writer.rows);
        for (int n = rows.first; n <= rows.last; ++n)
            set(writer, static_cast<int>((n - intercept) / slope), n, c);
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
