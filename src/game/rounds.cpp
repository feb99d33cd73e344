// The round logic: start layout, scores, the score screen and the next round.
#include "game/rounds.h"

#include <algorithm>

#include "game/keyboard.h"
#include "game/start.h"
#include "game/steering.h"
#include "game/worm.h"
#include "platform/platform.h"
#include "tarvelix/global_names.h"

namespace {

constexpr int kStartInset = 10;    // corner worms start this far in from the corners
constexpr int kCentreOffset = 10;  // centre worms sit on a 20-pixel square round the middle
constexpr int kBarRowStep = 10;    // rows from one worm's bar to the next
constexpr int kBarPixelsPerPoint = 2;
constexpr std::uint8_t kBorderColour = 15;

struct StartPlace {
    int x;
    int y;
    float dir;
};

// Worm n's start place on a w x h screen.
StartPlace start_place(int n, int w, int h) {
    const int cx = w / 2;
    const int cy = h / 2;
    switch (n) {
        case 0:
            return {kStartInset, kStartInset, 0.25f};
        case 1:
            return {w - kStartInset, h - kStartInset, 1.25f};
        case 2:
            return {w - kStartInset, kStartInset, 0.75f};
        case 3:
            return {kStartInset, h - kStartInset, 1.75f};
        case 4:
            return {cx - kCentreOffset, cy - kCentreOffset, 1.0f};
        case 5:
            return {cx + kCentreOffset, cy + kCentreOffset, 0.0f};
        case 6:
            return {cx - kCentreOffset, cy + kCentreOffset, 1.0f};
        default:
            return {cx + kCentreOffset, cy - kCentreOffset, 0.0f};
    }
}

// The right end of a worm's score bar. Past the screen's width the bar only reaches the
// edge, so the end is held there: a score too large for bar's 16-bit columns then still
// shows a full bar instead of none.
int bar_end_column(int points) {
    const long long end = static_cast<long long>(points) * kBarPixelsPerPoint;
    return static_cast<int>(std::min<long long>(end, Vesa.xsize));
}

}  // namespace

namespace game {

void draw_border() {
    rectangle(0, 0, Vesa.xsize - 1, Vesa.ysize - 1, kBorderColour);
}

}  // namespace game

void load_start_player_pos() {
    for (int n = 0; n < kPlayers; ++n) {
        const StartPlace place = start_place(n, Vesa.xsize, Vesa.ysize);
        player_type& worm = player[n];
        worm.x = static_cast<float>(place.x);
        worm.ix = place.x;
        worm.y = static_cast<float>(place.y);
        worm.iy = place.y;
        worm.dir = place.dir;
        worm.col = static_cast<std::uint8_t>(n + 1);
        worm.hole = 0;
        worm.alive = 0;
        worm.active = 0;
    }
}

void init_player(int number) {
    for (int n = 0; n < number && n < kPlayers; ++n) {
        player[n].alive = 1;
        player[n].active = 1;
    }
}

void zero_points() {
    for (auto& worm : player) worm.points = 0;
}

std::uint8_t worms_alive() {
    std::uint8_t count = 0;
    for (const auto& worm : player) {
        if (worm.alive == 1) ++count;
    }
    return count;
}

void get_a_point() {
    for (auto& worm : player) {
        if (worm.alive == 1) ++worm.points;
    }
}

void restart() {
    game::begin_next_round();
    show_points();
    game::clear_board();
}

namespace game {

void begin_next_round() {
    load_start_player_pos();
    init_player(players_start);
    load_pkey();
}

void clear_board() {
    cls(0);
    draw_border();
    updateX();
    flush_keybuf();
}

void draw_points() {
    load_pal("default.pal");
    cls(0);
    for (int n = 0; n < kPlayers; ++n) {
        const int top = n * kBarRowStep;
        bar(1, static_cast<std::int16_t>(top),
            static_cast<std::int16_t>(bar_end_column(player[n].points)),
            static_cast<std::int16_t>(top + kBarRowStep), player[n].col);
    }
    draw_border();
    updateX();
}

}  // namespace game

void show_points() {
    game::draw_points();
    platform::delay(game::kScoreScreenMs);
}
