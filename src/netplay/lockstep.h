// The lockstep schedule: how many frames a key travels before every machine reads it, which
// worms a machine steers, which of its typed keys travel, and in what order the keys of all
// machines reach the game. Pure functions, the same on every machine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "netplay/messages.h"

namespace netplay {

constexpr double kFrameMs = 1000.0 / 70.0;  // the game's frame at 70 frames a second
// Added to the measured round trip before it becomes frames: room for jitter, for the
// machines' frames not starting at the same moment, and for lost packets, whose keys each
// following packet brings again a frame later.
constexpr double kDelayMarginMs = 3.5 * kFrameMs;

// The input delay for a round trip of round_trip_ms (the worst measured between the host
// and a joiner): the frames a key typed on one machine needs to reach every other machine
// by way of the host, at least 1, at most kMaxInputDelay.
int input_delay_for(double round_trip_ms);

// Reads a worm list "2,3" (worms numbered from 1, as players know them) into a mask of bit
// n for worm n + 1. False with a message for anything else: an empty item, a number outside
// 1 to 8, a worm named twice.
bool parse_worm_list(const std::string& text, std::uint8_t* worms, std::string* error);

// "worm 3" or "worms 2, 3", numbered from 1; "no worm" for none.
std::string worm_names(std::uint8_t worms);

// What travels of the keys a machine typed in one frame: for each worm it steers only the
// first of that worm's two keys, since the game turns a worm once a frame on its first key;
// the keys of other worms and every other key stay behind. Escape is reported apart.
FrameInput travelling_keys(const std::uint8_t* typed, std::size_t count, std::uint8_t worms,
                           bool* escape);

// Whether every key of input belongs to the worms of mask (what a machine may send).
bool keys_belong_to(const FrameInput& input, std::uint8_t worms);

// The keys the game reads in a merged frame, in the record's order.
void merged_keys(const FrameRecord& record, std::vector<std::uint8_t>* keys);

// The worms a joiner gets, given the worms already taken and the worms in play: `asked`
// when it names some (each must be in play and free), else the next `count` free worms in
// order. False with the reason (and, for a named worm, that worm) when it cannot be had.
bool assign_worms(std::uint8_t taken, int players, std::uint8_t asked, int count,
                  std::uint8_t* given, RefuseReason* reason, std::uint8_t* worm);

}  // namespace netplay
