// The game's moments (see game_moments.h).
#include "frontend/game_moments.h"

namespace frontend {

WormsSeen look_at_worms() {
    WormsSeen seen;
    seen.seen = true;
    for (int worm = 0; worm < kPlayers; ++worm) {
        seen.alive[worm] = player[worm].alive == 1;
        seen.points[worm] = player[worm].points;
        if (seen.alive[worm]) ++seen.alive_count;
    }
    return seen;
}

std::vector<Moment> moments_between(const WormsSeen& before, const WormsSeen& now) {
    std::vector<Moment> moments;
    if (!before.seen) return moments;
    bool scored = false;
    for (int worm = 0; worm < kPlayers; ++worm) {
        if (before.alive[worm] && !now.alive[worm]) moments.push_back({MomentKind::kCrash, worm});
        if (now.points[worm] > before.points[worm]) scored = true;
    }
    if (scored) moments.push_back({MomentKind::kPointsScored, -1});
    // A round ends when fewer than two worms are left alive; the next one starts with every
    // worm in play alive again.
    if (before.alive_count >= 2 && now.alive_count < 2) {
        moments.push_back({MomentKind::kRoundEnd, -1});
    }
    return moments;
}

}  // namespace frontend
