// The random inputs of the drawing figures, shared by the library's figures and its peers'
// so that each draws the same shapes: bars, lines and ellipse outlines in the 1024 x 768
// picture, the same ones in every run.
#pragma once

#include <cstdint>
#include <vector>

#include "bench_support.h"

namespace bench {

constexpr int kRandomBars = 10000;
constexpr int kRandomLines = 10000;
constexpr int kRandomEllipses = 1000;
constexpr unsigned kLineSeed = 31;

// The limit of the random bars: the rows of their parts on the screen, filled one by one.
constexpr const char* kBarRowsFilled = "limit/rows_filled/bars";

// Two corners, both included: of a bar, or the two ends of a line.
struct Box {
    std::int16_t x1, y1, x2, y2;
};

// An ellipse round (x, y) with radii xa across and ya down.
struct Outline {
    int x, y, xa, ya;
};

// Bars with their top-left corner on the screen and sides of 1 to 200 pixels, reaching
// past the right and bottom edges now and then.
std::vector<Box> random_bars(const Mode& mode);

// Lines between random points of the screen, the first and second point of each in turn.
std::vector<Box> random_lines(const Mode& mode, int count, unsigned seed);

// Ellipses centred on the screen with radii of 1 to 200 pixels, crossing its edges now
// and then.
std::vector<Outline> random_outlines(const Mode& mode);

// The part of a bar from (x1, y1) to (x2, y2) that lies in the mode's picture, cut at the
// right and bottom edges as the library's bar cuts it: width by height pixels.
struct Span {
    int x, y, width, height;
};
Span bar_on_screen(const Box& bar, const Mode& mode);

}  // namespace bench
