// The drawing figures' random inputs (see drawing_inputs.h).
#include "drawing_inputs.h"

#include <algorithm>
#include <random>

namespace bench {
namespace {

constexpr int kLargestBarSide = 200;
constexpr int kLargestRadius = 200;

}  // namespace

std::vector<Box> random_bars(const Mode& mode) {
    // The generator is made anew with a fixed seed in each call, so the same mode gives the same
    // bars every time.
    std::mt19937 generator(21);
    std::uniform_int_distribution<int> column(0, mode.width - 1), row(0, mode.height - 1),
        side(1, kLargestBarSide);
    std::vector<Box> bars(kRandomBars);
    for (Box& b : bars) {
        const int x = column(generator), y = row(generator);
        // Braces evaluate left to right, so the width is drawn before the height. A side counts
        // pixels and both corners are included, hence the - 1: x 1000 with side 200 gives x2 1199,
        // past the last column 1023.
        b = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
             static_cast<std::int16_t>(x + side(generator) - 1),
             static_cast<std::int16_t>(y + side(generator) - 1)};
    }
    return bars;
}

std::vector<Box> random_lines(const Mode& mode, int count, unsigned seed) {
    const auto points = random_points(2 * count, mode.width, mode.height, seed);
    std::vector<Box> lines(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Point& a = points[2 * i];
        const Point& b = points[2 * i + 1];
        lines[i] = {static_cast<std::int16_t>(a.x), static_cast<std::int16_t>(a.y),
                    static_cast<std::int16_t>(b.x), static_cast<std::int16_t>(b.y)};
    }
    return lines;
}

std::vector<Outline> random_outlines(const Mode& mode) {
    const auto centres = random_points(kRandomEllipses, mode.width, mode.height, 41);
    std::mt19937 generator(43);
    std::uniform_int_distribution<int> radius(1, kLargestRadius);
    std::vector<Outline> outlines;
    for (const Point& c : centres) {
        const int xa = radius(generator);
        outlines.push_back({c.x, c.y, xa, radius(generator)});
    }
    return outlines;
}

Span bar_on_screen(const Box& bar, const Mode& mode) {
    // A bar from column 1000 to 1199 is cut at 1023 and comes out 24 wide. Left and top are not
    // cut, so the bar's first corner must already be on the screen.
    const int right = std::min<int>(bar.x2, mode.width - 1);
    const int bottom = std::min<int>(bar.y2, mode.height - 1);
    return {bar.x1, bar.y1, right - bar.x1 + 1, bottom - bar.y1 + 1};
}

}  // namespace bench
