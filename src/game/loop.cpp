// The game loop, movement, trails, gaps and collisions. The board is the off-screen buffer
// itself: colour 0 is free, anything else is occupied.
#include "game/loop.h"

#include <climits>
#include <cmath>

#include "game/random.h"
#include "game/rounds.h"
#include "game/steering.h"
#include "game/worm.h"
#include "tarvelix/global_names.h"

namespace {

constexpr int kGapChance = 320;  // a gap starts when a draw is below this
constexpr int kGapLengthDivisor = 8000;
constexpr int kGapMinimum = 10;   // frames; with the divisor, gaps last 10 to 14
constexpr int kKillingCount = 3;  // more occupied test pixels than this kill
constexpr std::uint8_t kWhite = 63;
constexpr std::uint8_t kFree = 0;

// The cross round a head pixel: centre, right, left, up, down.
constexpr int kCrossDx[5] = {0, 1, -1, 0, 0};
constexpr int kCrossDy[5] = {0, 0, 0, -1, 1};

// Pixels of a cross off the screen are skipped by the pixel writers.
void draw_cross(int x, int y, std::uint8_t colour) {
    for (int i = 0; i < 5; ++i) putpixel(x + kCrossDx[i], y + kCrossDy[i], colour);
}

struct Step {
    float x;
    float y;
    int ix;
    int iy;
};

// One step of length 1 from (x, y) along dir. The angle dir * pi is taken in double from
// the two single-precision values, as are cosine and sine; the position is then rounded to
// single precision, and the head pixel rounded from it in double.
Step step_from(float x, float y, float dir) {
    const double angle = static_cast<double>(dir) * static_cast<double>(pi);
    // Rounded through volatile floats: GCC 12 at -O3 otherwise carries the unrounded
    // double of a first step into the second one, and positions drift from the rule.
    volatile float rounded_x = static_cast<float>(static_cast<double>(x) + std::cos(angle));
    volatile float rounded_y = static_cast<float>(static_cast<double>(y) + std::sin(angle));
    Step s;
    s.x = rounded_x;
    s.y = rounded_y;
    s.ix = static_cast<int>(static_cast<double>(s.x) + 0.5);
    s.iy = static_cast<int>(static_cast<double>(s.y) + 0.5);
    return s;
}

void move_worm(player_type& worm) {
    Step s = step_from(worm.x, worm.y, worm.dir);
    if (s.ix == worm.ix && s.iy == worm.iy) {
        worm.x = s.x;
        worm.y = s.y;
        s = step_from(worm.x, worm.y, worm.dir);
    }
    const std::uint8_t dies = killed(s.ix, s.iy);
    worm.x = s.x;
    worm.y = s.y;
    worm.ix = s.ix;
    worm.iy = s.iy;
    if (dies == 1) {
        worm.alive = 0;
        get_a_point();
        setcolor(worm.col, kWhite, kWhite, kWhite);
    }
}

}  // namespace

namespace game {

void begin_frame() {
    vis_players();
    updateX();
    plot_players();
    move_all_fucking_worms();
}

void play_frame() {
    begin_frame();
    if (key_handler() && worms_alive() < 2) restart();
}

}  // namespace game

void vis_players() {
    for (const auto& worm : player) {
        if (worm.active == 1) draw_cross(worm.ix, worm.iy, worm.col);
    }
}

void plot_players() {
    for (auto& worm : player) {
        if (worm.active != 1) continue;
        if (worm.hole > 0) {
            --worm.hole;
            draw_cross(worm.ix, worm.iy, kFree);
            continue;
        }
        draw_cross(worm.ix, worm.iy, worm.col);
        if (game::random_number() < kGapChance) {
            worm.hole =
                static_cast<std::uint8_t>(game::random_number() / kGapLengthDivisor + kGapMinimum);
        }
    }
}

void move_all_fucking_worms() {
    for (auto& worm : player) {
        if (worm.alive == 1) move_worm(worm);
    }
}

std::uint8_t killed(int x, int y) {
    if (x == 0 || y == 0 || x == Vesa.xsize - 1 || y == Vesa.ysize - 1) return 1;
    // The pixels of the cross the head would have there. One beside a position at the
    // int limits lies off every picture, where getpixel reads kFree.
    int occupied = 0;
    for (int i = 0; i < 5; ++i) {
        const std::int64_t px = std::int64_t{x} + kCrossDx[i], py = std::int64_t{y} + kCrossDy[i];
        if (px < INT_MIN || px > INT_MAX || py < INT_MIN || py > INT_MAX) continue;
        if (getpixel(static_cast<int>(px), static_cast<int>(py)) != kFree) ++occupied;
    }
    return occupied > kKillingCount ? 1 : 0;
}
