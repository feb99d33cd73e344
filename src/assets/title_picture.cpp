// The title picture (see title_picture.h).
#include "assets/title_picture.h"

#include <cmath>

#include "assets/font_source.h"
#include "draw/text.h"
#include "files/whole_files.h"
#include "tarvelix/tarvelix.h"

namespace assets {

using namespace tarvelix;

namespace {

constexpr std::uint8_t kMode320x200 = 4;
constexpr int kRight = kTitleWidth - 1;
constexpr int kBottom = kTitleHeight - 1;
constexpr int kHorizon = 100;
constexpr int kSunX = 77;
constexpr int kSunRadius = 38;
constexpr std::uint8_t kBlack = 0;
constexpr int kLetterScale = 2;

// A small linear congruential generator, so that the stars land the same way each time.
struct Stars {
    std::uint32_t state = 20240601;
    int next(int range) {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) % static_cast<std::uint32_t>(range));
    }
};

std::uint8_t ramp(std::uint8_t first, int step, int steps) {
    const int index = step * (kRampLength - 1) / (steps > 1 ? steps - 1 : 1);
    return static_cast<std::uint8_t>(first + (index < 0 ? 0 : index > 15 ? 15 : index));
}

// The sky darkens from the horizon upwards, fastest near the horizon.
std::uint8_t sky_colour(int y) {
    return ramp(kSkyRamp, y * y, kHorizon * kHorizon);
}

void draw_sky() {
    for (int y = 0; y < kHorizon; ++y)
        HORLINE(0, kRight, static_cast<std::int16_t>(y), sky_colour(y));
    Stars stars;
    for (int i = 0; i < 70; ++i) {
        const int x = stars.next(kTitleWidth), y = stars.next(kHorizon - 6);
        const auto grey = static_cast<std::uint8_t>(kStarGreys + stars.next(kRampLength));
        putpixel(x, y, grey);
        // The brightest stars twinkle with four rays.
        if (grey >= kStarGreys + 14) {
            putpixel(x - 1, y, kStarGreys + 6);
            putpixel(x + 1, y, kStarGreys + 6);
            putpixel(x, y - 1, kStarGreys + 6);
            putpixel(x, y + 1, kStarGreys + 6);
        }
    }
}

// A sun sinking behind the horizon: a glow of rings, a filled disc, and black stripes
// that grow towards the horizon.
void draw_sun() {
    for (int ring = 0; ring < 4; ++ring) {
        circle(kSunX, kHorizon, kSunRadius + 2 + 2 * ring, ramp(kSunRamp, 3 - ring, 8));
    }
    circle(kSunX, kHorizon, kSunRadius, kSunRamp + 15);
    fill(kSunX, kHorizon - kSunRadius / 2, kSunRamp + 15);
    // The disc's rows shade from yellow at the top to red at the horizon.
    for (int y = kHorizon - kSunRadius + 1; y < kHorizon; ++y) {
        const double dy = kHorizon - y;
        const int half = static_cast<int>(std::sqrt(kSunRadius * kSunRadius - dy * dy)) - 1;
        HORLINE(static_cast<std::int16_t>(kSunX - half), static_cast<std::int16_t>(kSunX + half),
                static_cast<std::int16_t>(y), ramp(kSunRamp, kHorizon - y, kSunRadius));
    }
    // The stripes show the sky behind the disc.
    int gap = 1;
    for (int y = kHorizon - 16; y < kHorizon; y += 3 + gap / 2, ++gap) {
        for (int row = y; row <= y + gap / 2 && row < kHorizon; ++row) {
            const double dy = kHorizon - row;
            const int half = static_cast<int>(std::sqrt(kSunRadius * kSunRadius - dy * dy)) + 1;
            HORLINE(static_cast<std::int16_t>(kSunX - half),
                    static_cast<std::int16_t>(kSunX + half), static_cast<std::int16_t>(row),
                    sky_colour(row));
        }
    }
}

// The floor: lines to a vanishing point on the horizon and cross lines that crowd
// together towards it, brighter near the viewer.
void draw_floor() {
    bar(0, kHorizon + 1, kRight, kBottom, kBlack);
    for (int k = 1; k < 12; ++k) {
        const int y = kHorizon + k * k + k / 2;
        if (y > kBottom) break;
        line(0, static_cast<std::int16_t>(y), kRight, static_cast<std::int16_t>(y),
             ramp(kFloorRamp, k, 10));
    }
    for (int x = -6 * 32; x <= kTitleWidth + 6 * 32; x += 32) {
        line(kSunX, kHorizon, static_cast<std::int16_t>(kSunX + (x - kSunX)),
             static_cast<std::int16_t>(kBottom), kFloorRamp + 12);
    }
    line(0, kHorizon, kRight, kHorizon, kFloorRamp + 15);
}

struct Worm {
    double x, y;     // start
    double heading;  // radians
    double turn;     // radians per step
    double wave;     // amplitude of the changing turn
    int period;      // steps per wave
    int steps;
    std::uint8_t colour;
    int gaps[3];  // steps at which a gap of 12 steps starts
};

void plot_cross(int x, int y, std::uint8_t colour) {
    if (x < 1 || y < 1 || x > kRight - 1 || y > kBottom - 1) return;
    putpixel(x, y, colour);
    putpixel(x + 1, y, colour);
    putpixel(x - 1, y, colour);
    putpixel(x, y - 1, colour);
    putpixel(x, y + 1, colour);
}

// A worm's trail as the game draws it: a cross at each head pixel, none during a gap.
void draw_worm(const Worm& worm) {
    constexpr int kGapLength = 12;
    double x = worm.x, y = worm.y, heading = worm.heading;
    for (int step = 0; step < worm.steps; ++step) {
        bool in_gap = false;
        for (int start : worm.gaps) in_gap |= step >= start && step < start + kGapLength;
        if (!in_gap) plot_cross(static_cast<int>(x + 0.5), static_cast<int>(y + 0.5), worm.colour);
        x += std::cos(heading);
        y += std::sin(heading);
        heading += worm.turn + worm.wave * std::sin(6.2831853 * step / worm.period);
    }
}

void draw_worms() {
    constexpr double kPi = 3.14159265358979;
    const Worm worms[] = {
        {6, 146, -0.30 * kPi, 0.012, 0.035, 90, 220, 1, {40, 130, 999}},
        {150, 140, -0.75 * kPi, -0.010, 0.030, 110, 200, 2, {60, 150, 999}},
        {4, 64, 0.05 * kPi, 0.004, 0.045, 70, 170, 3, {50, 120, 999}},
        {151, 40, 0.95 * kPi, -0.012, 0.040, 80, 120, 5, {70, 999, 999}},
        {120, 150, -0.55 * kPi, 0.020, 0.0, 100, 60, 7, {30, 999, 999}},
    };
    for (const Worm& worm : worms) draw_worm(worm);
}

// The name in letters of twice the font's size, shaded from top to bottom, over a
// shadow one pixel down and right.
void draw_name(const char* name, int top) {
    const int length = static_cast<int>(std::char_traits<char>::length(name));
    const int cell = kGlyphColumns * kLetterScale;
    const int left = (kTitleWidth - length * cell) / 2 + kLetterScale / 2;
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < length; ++i) {
            const std::uint8_t* rows =
                t_buffert +
                (static_cast<std::uint8_t>(name[i]) - kFirstGlyphCode) * kGlyphRecordBytes + 1;
            for (int row = 0; row < 8; ++row) {
                for (int column = 0; column < 8; ++column) {
                    if ((rows[row] >> column & 1) == 0) continue;
                    const int x = left + i * cell + column * kLetterScale + (pass == 0 ? 1 : 0);
                    const int y = top + row * kLetterScale + (pass == 0 ? 1 : 0);
                    const std::uint8_t colour = pass == 0 ? kSkyRamp + 6 : ramp(kTitleRamp, row, 7);
                    bar(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                        static_cast<std::int16_t>(x + kLetterScale - 1),
                        static_cast<std::int16_t>(y + kLetterScale - 1), colour);
                }
            }
        }
    }
}

}  // namespace

bool draw_title_picture(const std::string& font_path, std::vector<std::uint8_t>* block,
                        std::string* error) {
    if (loadtext(font_path.c_str()) != 0) {
        *error = files::file_problem(font_path, "cannot be read as a font");
        return false;
    }
    if (init(kMode320x200) != 0) {
        *error = "the headless machine refused display mode 4 (320 x 200)";
        return false;
    }
    cls(kBlack);
    draw_sky();
    draw_sun();
    draw_floor();
    draw_worms();
    draw_name("TARVELIX", 12);
    rectangle(0, 0, kRight, kBottom, kFloorRamp + 8);
    std::vector<std::uint8_t> captured(4 + static_cast<std::size_t>(kTitleWidth) * kTitleHeight);
    _GETIMAGE(0, 0, kRight, kBottom, captured.data());
    *block = std::move(captured);
    return true;
}

}  // namespace assets
