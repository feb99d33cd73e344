// The worm record, the table of the eight worms that every part of the game works on, and
// the constant by which a heading becomes an angle.
#pragma once

#include <cstdint>

constexpr int kPlayers = 8;  // worms in the table, 0 to 7; worm n is drawn in colour n + 1

struct player_type {
    float x;              // column of the head, with fraction
    float y;              // row of the head, with fraction
    int ix;               // head pixel column: x + 0.5 truncated toward zero
    int iy;               // head pixel row: y + 0.5 truncated toward zero
    float dir;            // heading in units of pi: 0 right, 0.5 down, 1 left, 1.5 up
    std::uint8_t col;     // palette index of head and trail
    std::uint8_t hole;    // frames left of the current gap in the trail, 0 while drawing
    std::uint8_t alive;   // 1 while the worm moves in this round
    std::uint8_t active;  // 1 if the worm takes part in the game
    int points;           // score since the program started
};

// The eight worms; all zero at start.
extern player_type player[kPlayers];

// 3.141592 in single precision, not the full value: a heading of dir turns by dir * pi.
extern const float pi;
