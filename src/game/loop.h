// The running game: the frame, the worms' heads and trails with their random
// gaps, one step per frame for every living worm, and the collision test.
#pragma once

#include <cstdint>

// Every active worm's cross (its head pixel and the four beside it) in its colour.
void vis_players();

// Every active worm's cross again: as trail, or in colour 0 while it is in a gap, whose
// frames it counts down. A worm that leaves a trail may start a gap of 10 to 14 frames.
void plot_players();

// Every living worm one step of 1 pixel along its heading (two if the first leaves the
// head pixel where it was), tested for a collision; a dying worm scores the others and
// turns white.
void move_all_fucking_worms();

// 1 if a head moving to pixel (x, y) dies there: on the outermost row or column, or with
// 4 or 5 of the pixels of its cross occupied. Else 0.
std::uint8_t killed(int x, int y);

namespace game {

// The part of a frame before its keys are read: heads, present, trails, movement.
void begin_frame();

// One pass of the game loop: begin_frame, the keys, and the next round (with its score
// screen's wait) when fewer than two worms are alive.
void play_frame();

}  // namespace game
