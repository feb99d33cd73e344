// Ellipse and circle outlines: a column sweep and a row sweep, each point
// mirrored into the four quadrants and set as putpixel sets it.
#include <algorithm>
#include <climits>
#include <cmath>

#include "tarvelix/tarvelix.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "draw/pixel_writers.h"

namespace tarvelix {

namespace {

// No pixel writer reaches a column or row past the 16-bit clip limits, so positions
// beyond this one (or below 0) are off every mode's picture.
constexpr std::int64_t kLastReachable = 32767;

// The offset across the sweep from the step's ratio tmp (n over the radius along the
// sweep) and the radius across it. Each intermediate is rounded to single precision on
// purpose, as the outline's pixels depend on it. kNoOffset when the result is no int
// (only with radii far beyond any picture), whose pixels lie off the screen anyway.
constexpr int kNoOffset = -1;

inline int offset_across(float tmp, int across) {
    tmp = static_cast<float>(1.0 - static_cast<double>(tmp) * tmp);
    tmp = static_cast<float>(std::sqrt(static_cast<double>(tmp)) * across + 0.5);
    return tmp < static_cast<float>(INT_MAX) ? static_cast<int>(tmp) : kNoOffset;
}

// The column sweep stores n as a float before it divides; the row sweep divides n itself.
int column_offset(int n, int xa, int ya) {
    const float tmp = static_cast<float>(n);
    return offset_across(static_cast<float>(static_cast<double>(tmp) / xa), ya);
}

int row_offset(int n, int ya, int xa) {
    return offset_across(static_cast<float>(static_cast<double>(n) / ya), xa);
}

// Up to this radius n and the radius are exact as floats, and then a quotient worked out
// in double precision and rounded to single is the single-precision quotient itself: the
// offsets of both sweeps are ratio_offset's. They are at most the radius across + 0.5,
// always an int.
constexpr int kExactFloatRadius = 1 << 24;

inline int ratio_offset(int n, float radius, int across) {
    float tmp = static_cast<float>(n) / radius;
    tmp = static_cast<float>(1.0 - static_cast<double>(tmp) * tmp);
    tmp = static_cast<float>(std::sqrt(static_cast<double>(tmp)) * across + 0.5);
    return static_cast<int>(tmp);
}

#if defined(__SSE2__)
// The last two steps of ratio_offset for two ratios at once, rounded to single precision
// after each step as there: the offsets as floats in the low half.
inline __m128 offsets_of_pair(__m128d ratio, __m128d across) {
    const __m128d squares = _mm_sub_pd(_mm_set1_pd(1.0), _mm_mul_pd(ratio, ratio));
    const __m128d rounded = _mm_cvtps_pd(_mm_cvtpd_ps(squares));
    return _mm_cvtpd_ps(_mm_add_pd(_mm_mul_pd(_mm_sqrt_pd(rounded), across), _mm_set1_pd(0.5)));
}
#endif

// ratio_offset of the steps first..first + count - 1, four at a time where the vector unit
// allows: the same operations in the same precision, so the same offsets.
void ratio_offsets(int first, int count, float radius, int across, int* offsets) {
    int i = 0;
#if defined(__SSE2__)
    const __m128 radii = _mm_set1_ps(radius);
    const __m128d acrosses = _mm_set1_pd(across);
    for (__m128i n = _mm_setr_epi32(first, first + 1, first + 2, first + 3); i + 4 <= count;
         i += 4, n = _mm_add_epi32(n, _mm_set1_epi32(4))) {
        const __m128 ratios = _mm_div_ps(_mm_cvtepi32_ps(n), radii);
        const __m128 low = offsets_of_pair(_mm_cvtps_pd(ratios), acrosses);
        const __m128 high = offsets_of_pair(_mm_cvtps_pd(_mm_movehl_ps(ratios, ratios)), acrosses);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(offsets + i),
                         _mm_cvttps_epi32(_mm_movelh_ps(low, high)));
    }
#endif
    for (; i < count; ++i) offsets[i] = ratio_offset(first + i, radius, across);
}

// A sweep works the offsets of its steps out a batch at a time before it sets the batch's
// points, so that the divisions and square roots of a batch overlap instead of waiting on
// the pixels between them.
constexpr int kBatch = 64;

enum class Sweep { columns, rows };

// One point through putpixel, where a writer could reach it.
void plot(std::int64_t x, std::int64_t y, std::uint8_t col) {
    if (x >= 0 && x <= kLastReachable && y >= 0 && y <= kLastReachable)
        putpixel(static_cast<int>(x), static_cast<int>(y), col);
}

struct Centre {
    std::int64_t x;
    std::int64_t y;
};

// The four mirrored points of offsets (x, y) from the centre, through putpixel.
void plot_mirrored(Centre c, int x, int y, std::uint8_t col) {
    plot(c.x + x, c.y + y, col);
    plot(c.x - x, c.y + y, col);
    plot(c.x + x, c.y - y, col);
    plot(c.x - x, c.y - y, col);
}

// The same four points written straight into the picture; they share one colour, so the
// order of the writes leaves no trace.
inline void write_mirrored(const draw::DirectWriter& w, Centre c, int x, int y, std::uint8_t col) {
    const std::int64_t right = c.x + x, left = c.x - x;
    const bool right_on = draw::column_on(w, right), left_on = draw::column_on(w, left);
    if (!right_on && !left_on) return;
    for (const std::int64_t row : {c.y + y, c.y - y}) {
        if (!draw::row_on(w, row)) continue;
        std::uint8_t* start = draw::row_start(w, row);
        if (right_on) start[right] = col;
        if (left_on) start[left] = col;
    }
}

// One sweep through putpixel, for any radius and any state of the display.
template <Sweep kind>
void sweep_through_putpixel(std::int64_t from, std::int64_t to, Centre c, int xa, int ya,
                            std::uint8_t col) {
    int offsets[kBatch];
    for (std::int64_t first = from; first <= to; first += kBatch) {
        const int count = static_cast<int>(std::min<std::int64_t>(kBatch, to - first + 1));
        const int n0 = static_cast<int>(first);
        for (int i = 0; i < count; ++i)
            offsets[i] =
                kind == Sweep::columns ? column_offset(n0 + i, xa, ya) : row_offset(n0 + i, ya, xa);
        for (int i = 0; i < count; ++i) {
            if (offsets[i] == kNoOffset) continue;
            if (kind == Sweep::columns)
                plot_mirrored(c, n0 + i, offsets[i], col);
            else
                plot_mirrored(c, offsets[i], n0 + i, col);
        }
    }
}

// One sweep written straight into the picture, for radii up to kExactFloatRadius.
template <Sweep kind>
void sweep_direct(const draw::DirectWriter& w, int from, int to, Centre c, int along, int across,
                  std::uint8_t col) {
    const auto radius = static_cast<float>(along);
    int offsets[kBatch];
    for (int first = from; first <= to; first += kBatch) {
        const int count = std::min(kBatch, to - first + 1);
        ratio_offsets(first, count, radius, across, offsets);
        for (int i = 0; i < count; ++i) {
            if (kind == Sweep::columns)
                write_mirrored(w, c, first + i, offsets[i], col);
            else
                write_mirrored(w, c, offsets[i], first + i, col);
        }
    }
}

// The steps n of 0..radius for which centre + n or centre - n lies in 0..last; every
// other step has its four points off the picture. Leaving those out keeps a huge radius
// from costing billions of steps. False when no step is left.
bool steps_on(std::int64_t centre, int radius, std::int64_t last, std::int64_t& from,
              std::int64_t& to) {
    if (centre < 0) {
        from = -centre;
        to = last - centre;
    } else if (centre > last) {
        from = centre - last;
        to = centre;
    } else {
        from = 0;
        to = std::max(last - centre, centre);
    }
    to = std::min<std::int64_t>(to, radius);
    return from <= to;
}

// last_column and last_row bound what the writer can reach: the picture's when it is a
// clip rectangle, otherwise the 16-bit limits.
void ellipse_through_putpixel(Centre c, int xa, int ya, std::int64_t last_column,
                              std::int64_t last_row, std::uint8_t col) {
    std::int64_t from = 0;
    std::int64_t to = 0;
    if (steps_on(c.x, xa, last_column, from, to))
        sweep_through_putpixel<Sweep::columns>(from, to, c, xa, ya, col);
    if (steps_on(c.y, ya, last_row, from, to))
        sweep_through_putpixel<Sweep::rows>(from, to, c, xa, ya, col);
}

void ellipse_direct(const draw::DirectWriter& w, Centre c, int xa, int ya, std::uint8_t col) {
    std::int64_t from = 0;
    std::int64_t to = 0;
    if (w.columns > 0 && steps_on(c.x, xa, w.columns - 1, from, to))
        sweep_direct<Sweep::columns>(w, static_cast<int>(from), static_cast<int>(to), c, xa, ya,
                                     col);
    if (w.rows > 0 && steps_on(c.y, ya, w.rows - 1, from, to))
        sweep_direct<Sweep::rows>(w, static_cast<int>(from), static_cast<int>(to), c, ya, xa, col);
}

}  // namespace

// A pixel in every column and in every row of the curve; nothing for a radius <= 0.
void ellipse(int x1, int y1, int xa, int ya, std::uint8_t col) {
    if (xa <= 0 || ya <= 0) return;
    if (Vesa.gramode >= kModeCount) {
        // Without a writer every putpixel only stores its error text; one call leaves
        // what all of them would.
        putpixel(x1, y1, col);
        return;
    }
    const Centre centre{x1, y1};
    draw::DirectWriter writer{};
    if (!draw::direct_writer(writer)) {
        ellipse_through_putpixel(centre, xa, ya, kLastReachable, kLastReachable, col);
    } else if (xa <= kExactFloatRadius && ya <= kExactFloatRadius) {
        ellipse_direct(writer, centre, xa, ya, col);
    } else if (writer.columns > 0 && writer.rows > 0) {
        // Larger radii need the steps' own rounding, but only steps with a point on the
        // picture can set a pixel.
        ellipse_through_putpixel(centre, xa, ya, writer.columns - 1, writer.rows - 1, col);
    }
}

// ellipse(x1, y1, r, r, col).
void circle(int x1, int y1, int r, std::uint8_t col) {
    ellipse(x1, y1, r, r, col);
}

}  // namespace tarvelix
