// Ellipse and circle outlines (see ellipses.h): a column sweep and a row sweep, each point
// mirrored into the four quadrants and set through putpixel.
#include "draw/ellipses.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "display/display_state.h"
#include "display/pixels.h"

namespace {

// No pixel writer reaches a column or row past the 16-bit clip limits, so positions
// beyond this one (or below 0) are off every mode's picture.
constexpr std::int64_t kLastReachable = 32767;

bool reachable(std::int64_t v) {
    return v >= 0 && v <= kLastReachable;
}

void plot(std::int64_t x, std::int64_t y, std::uint8_t col) {
    if (reachable(x) && reachable(y)) putpixel(static_cast<int>(x), static_cast<int>(y), col);
}

// The offset across the sweep from the step's ratio tmp (n over the radius along the
// sweep) and the radius across it. Each intermediate is rounded to single precision on
// purpose, as the outline's pixels depend on it. False when the result is no int (only
// with radii far beyond any picture), whose pixels lie off the screen anyway.
bool offset_across(float tmp, int across, int& offset) {
    tmp = static_cast<float>(1.0 - static_cast<double>(tmp) * tmp);
    tmp = static_cast<float>(std::sqrt(static_cast<double>(tmp)) * across + 0.5);
    if (!(tmp < static_cast<float>(INT_MAX))) return false;  // also false for NaN
    offset = static_cast<int>(tmp);
    return true;
}

// The column sweep stores n as a float before it divides; the row sweep divides n itself.
float column_ratio(int n, int xa) {
    const float tmp = static_cast<float>(n);
    return static_cast<float>(static_cast<double>(tmp) / xa);
}

float row_ratio(int n, int ya) {
    return static_cast<float>(static_cast<double>(n) / ya);
}

void plot_mirrored(int x1, int y1, int x, int y, std::uint8_t col) {
    plot(std::int64_t{x1} + x, std::int64_t{y1} + y, col);
    plot(std::int64_t{x1} - x, std::int64_t{y1} + y, col);
    plot(std::int64_t{x1} + x, std::int64_t{y1} - y, col);
    plot(std::int64_t{x1} - x, std::int64_t{y1} - y, col);
}

// Calls step(n) for n = 0..radius, leaving out the steps where neither centre + n nor
// centre - n is reachable: all four points of such a step lie off the screen. This keeps
// a huge radius from costing billions of steps; the steps that remain go in rising order.
template <typename Step>
void for_reachable_steps(int centre, int radius, Step step) {
    const std::int64_t c = centre;
    const std::int64_t plus_from = std::max<std::int64_t>(0, -c);
    const std::int64_t plus_to = std::min<std::int64_t>(radius, kLastReachable - c);
    const std::int64_t minus_from = std::max<std::int64_t>(0, c - kLastReachable);
    const std::int64_t minus_to = std::min<std::int64_t>(radius, c);
    auto run = [&](std::int64_t from, std::int64_t to) {
        for (std::int64_t n = from; n <= to; ++n) step(static_cast<int>(n));
    };
    const bool plus = plus_from <= plus_to;
    const bool minus = minus_from <= minus_to;
    if (plus && minus && plus_from <= minus_to + 1 && minus_from <= plus_to + 1) {
        run(std::min(plus_from, minus_from), std::max(plus_to, minus_to));
        return;
    }
    if (plus && minus && minus_from < plus_from) {
        run(minus_from, minus_to);
        run(plus_from, plus_to);
        return;
    }
    if (plus) run(plus_from, plus_to);
    if (minus) run(minus_from, minus_to);
}

}  // namespace

void ellipse(int x1, int y1, int xa, int ya, std::uint8_t col) {
    if (xa <= 0 || ya <= 0) return;
    if (Vesa.gramode >= kModeCount) {
        // Without a writer every putpixel only stores its error text; one call leaves
        // what all of them would.
        putpixel(x1, y1, col);
        return;
    }
    for_reachable_steps(x1, xa, [&](int n) {
        int y = 0;
        if (offset_across(column_ratio(n, xa), ya, y)) plot_mirrored(x1, y1, n, y, col);
    });
    for_reachable_steps(y1, ya, [&](int n) {
        int x = 0;
        if (offset_across(row_ratio(n, ya), xa, x)) plot_mirrored(x1, y1, x, n, col);
    });
}

void circle(int x1, int y1, int r, std::uint8_t col) {
    ellipse(x1, y1, r, r, col);
}
