// Players and rounds: the worms' start layout, who takes part and who is alive, scoring,
// and what happens between two rounds (the score screen and a fresh board).
#pragma once

#include <cstdint>

// Lays out all eight worms for a new round: positions, headings, colours 1 to 8, no gap,
// neither alive nor active. Scores stay.
void load_start_player_pos();

// Worms 0 to number - 1 become alive and active; the others keep what they had.
void init_player(int number);

// Every worm's score back to 0.
void zero_points();

// How many of the eight worms are alive, 0 to 8.
std::uint8_t worms_alive();

// One point for every worm that is alive.
void get_a_point();

// The next round: start places, keys, the score screen for one second, then the cleared
// board with its border, presented, and the keyboard buffer emptied.
void restart();

// The score screen: the game palette, one bar per worm (2 pixels per point, 11 rows), the
// border, presented and held for one second.
void show_points();

namespace game {

// How long a score screen stays.
constexpr unsigned kScoreScreenMs = 1000;

// The first half of restart: start places, the worms of players_start alive, the keys.
void begin_next_round();

// The score screen as show_points draws it, presented, without its wait.
void draw_points();

// The last part of restart: the cleared board with its border, presented, and the keyboard
// buffer emptied.
void clear_board();

// The board's border: the outermost rows and columns in colour 15.
void draw_border();

}  // namespace game
