// The moments of the game that the front end sounds, found by comparing two looks at the
// game's worm table (read only): a worm crashed, the living worms scored, the round ended.
#pragma once

#include <array>
#include <vector>

#include "game/worm.h"

namespace frontend {

// What a look at the worm table keeps.
struct WormsSeen {
    bool seen = false;  // false before the first look
    std::array<bool, kPlayers> alive{};
    std::array<int, kPlayers> points{};
    int alive_count = 0;
};

enum class MomentKind { kCrash, kPointsScored, kRoundEnd };

struct Moment {
    MomentKind kind;
    int worm;  // kCrash: the worm that crashed; -1 for the others
};

// The worm table now.
WormsSeen look_at_worms();

// What happened between two looks, crashes first, then points, then the round's end. Nothing
// when before is the first look (seen false): the game's start is no moment.
std::vector<Moment> moments_between(const WormsSeen& before, const WormsSeen& now);

}  // namespace frontend
