// Computer worms: worms that the program steers, at three levels, from what the game shows
// (the worms' places and headings, the picture in video memory for the trails). A bot's
// choice is a function of that alone, so a game with bots plays the same every time, and its
// keys, typed like a player's, replay without bots. The bots read the game's state and the
// picture and never write either.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/worm.h"

namespace bots {

enum class Level { kEasy, kNormal, kHard };

// A worm the computer steers: its number as the game numbers them (1 to 8) and its level.
struct Seat {
    int worm;
    Level level;
};

// Reads a --bots list: worm numbers 1 to 8, comma separated, each optionally followed by
// ":easy", ":normal" or ":hard" (the default is hard), e.g. "3,4:easy". A worm named twice,
// an empty list or item, or anything else gives an empty list and a one-line message in
// error (error is cleared on success).
std::vector<Seat> parse_seats(const std::string& list, std::string& error);

// The list as --bots takes it, each worm with its level named: "3:hard,4:easy". parse_seats
// reads it back to the same seats.
std::string format_seats(const std::vector<Seat>& seats);

// The message for a seat whose worm is not among worms 1 to worms_in_play; empty when all
// are.
std::string check_seats(const std::vector<Seat>& seats, int worms_in_play);

// "easy", "normal" or "hard".
const char* level_name(Level level);

// Whether a seat steers worm number `worm` (1 to 8).
bool steers(const std::vector<Seat>& seats, int worm);

// The picture a bot looks at: one byte per pixel, row by row, 0 free and anything else a
// trail, a head or the border.
struct Picture {
    const std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
};

// The picture in video memory in the display mode set; 0 x 0 outside a graphics mode.
Picture shown_picture();

enum class Turn : std::uint8_t { kLeft, kStraight, kRight };

// The turn a bot of `level` chooses for worm index `worm` (0 to 7), alive, at a key read:
// the worms have moved, the picture shows their trails up to the frame's start.
Turn choose_turn(const Picture& picture, const player_type (&worms)[kPlayers], int worm,
                 Level level);

// The keys the seats type at this key read, appended to keys in the seats' order: each
// living worm's own left or right key from the game's key table when its bot turns, none
// when it goes straight. Nothing outside a graphics mode.
void frame_keys(const std::vector<Seat>& seats, std::vector<std::uint8_t>* keys);

}  // namespace bots
