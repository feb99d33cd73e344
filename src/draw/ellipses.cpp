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
// purpose, as the outline's pixels depend on it. kNoOffset when the result is no int
// (only with radii far beyond any picture), whose pixels lie off the screen anyway.
constexpr int kNoOffset = -1;

int offset_across(float tmp, int across) {
    tmp = static_cast<float>(1.0 - static_cast<double>(tmp) * tmp);
    tmp = static_cast<float>(std::sqrt(static_cast<double>(tmp)) * across + 0.5);
    if (!(tmp < static_cast<float>(INT_MAX))) return kNoOffset;  // also for NaN
    return static_cast<int>(tmp);
}

// The column sweep stores n as a float before it divides; the row sweep divides n itself.
int column_offset(int n, int xa, int ya) {
    const float tmp = static_cast<float>(n);
    return offset_across(static_cast<float>(static_cast<double>(tmp) / xa), ya);
}

int row_offset(int n, int ya, int xa) {
    return offset_across(static_cast<float>(static_cast<double>(n) / ya), xa);
}

// The steps n of 0..radius for which centre + n or centre - n is reachable, as from..to;
// every other step has its four points off the screen. Leaving those out keeps a huge
// radius from costing billions of steps. False when no step is left.
bool reachable_steps(int centre, int radius, std::int64_t& from, std::int64_t& to) {
    const std::int64_t c = centre;
    if (c < 0) {
        from = -c;
        to = kLastReachable - c;
    } else if (c > kLastReachable) {
        from = c - kLastReachable;
        to = c;
    } else {
        from = 0;
        to = std::max(kLastReachable - c, c);
    }
    to = std::min<std::int64_t>(to, radius);
    return from <= to;
}

// Steps from..to of one sweep. The offsets are worked out a batch at a time before the
// batch is plotted, so that the divisions and square roots of a batch overlap instead of
// waiting on the pixel calls between them; the pixels come in the same order.
constexpr int kBatch = 64;

enum class Sweep { columns, rows };

template <Sweep kind>
void sweep(std::int64_t from, std::int64_t to, int x1, int y1, int xa, int ya, std::uint8_t col) {
    int offsets[kBatch];
    for (std::int64_t first = from; first <= to; first += kBatch) {
        const int count = static_cast<int>(std::min<std::int64_t>(kBatch, to - first + 1));
        const int n0 = static_cast<int>(first);
        for (int i = 0; i < count; ++i)
            offsets[i] =
                kind == Sweep::columns ? column_offset(n0 + i, xa, ya) : row_offset(n0 + i, ya, xa);
        for (int i = 0; i < count; ++i) {
            if (offsets[i] == kNoOffset) continue;
            const int x = kind == Sweep::columns ? n0 + i : offsets[i];
            const int y = kind == Sweep::columns ? offsets[i] : n0 + i;
            plot(std::int64_t{x1} + x, std::int64_t{y1} + y, col);
            plot(std::int64_t{x1} - x, std::int64_t{y1} + y, col);
            plot(std::int64_t{x1} + x, std::int64_t{y1} - y, col);
            plot(std::int64_t{x1} - x, std::int64_t{y1} - y, col);
        }
    }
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
    std::int64_t from = 0;
    std::int64_t to = 0;
    if (reachable_steps(x1, xa, from, to)) sweep<Sweep::columns>(from, to, x1, y1, xa, ya, col);
    if (reachable_steps(y1, ya, from, to)) sweep<Sweep::rows>(from, to, x1, y1, xa, ya, col);
}

void circle(int x1, int y1, int r, std::uint8_t col) {
    ellipse(x1, y1, r, r, col);
}
