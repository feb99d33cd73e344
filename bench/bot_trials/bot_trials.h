// Rounds of the game on the headless machine with one computer worm among worms that steer
// at random or not at all: how often the computer worm outlives them, and what steering
// costs beside the game's own frames. The tests play a few rounds, the benchmark a thousand.
#pragma once

#include <cstdint>

#include "bots/bots.h"

namespace bot_trials {

// The other worms: steering at random (left, straight or right, a third of the time each),
// not steered, or computer worms of opponent_level.
enum class Opponents { kRandom, kUnsteered, kComputer };

struct TrialSettings {
    int worms = 2;  // worms in the game, 2 to 8
    bots::Level level = bots::Level::kHard;
    Opponents opponents = Opponents::kRandom;
    bots::Level opponent_level = bots::Level::kEasy;
    int rounds = 10;
    long max_frames = 0;     // the trial ends after this many frames too; 0: no limit
    std::uint32_t seed = 1;  // the random steering's generator
    // Every worm a computer worm of `level`, for the cost of steering them all; the counts of
    // outlived worms are then of no meaning.
    bool all_bots = false;
};

struct TrialResult {
    int rounds = 0;
    // Each round pits the computer worm against each other worm: the pairs in which it lived
    // longer (its death in a later frame, or alive at the round's end while the other died).
    long pairs = 0;
    long pairs_won = 0;
    int rounds_last_standing = 0;  // rounds the computer worm outlived every other worm
    long frames = 0;               // frames played
    long bot_frames_lived = 0;     // the computer worm's frames alive, over all rounds
    double steering_ns = 0;        // time spent choosing the computer worms' keys
    double game_ns = 0;            // time spent in the game's steps
};

// Plays settings.rounds rounds of a game in 640 x 400 with settings.worms worms, from the
// data files in the current folder; the computer worm is worm r % worms + 1 in round r (from
// 0), so that it starts from every place in turn.
TrialResult play_trials(const TrialSettings& settings);

}  // namespace bot_trials
