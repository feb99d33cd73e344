// The game's moments as the front end finds them between two looks at the worm table.
#include "frontend/game_moments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace frontend {
namespace {

// A look at worms with these alive flags (one character a worm, '1' alive) and points.
WormsSeen look(const char* alive, std::vector<int> points) {
    WormsSeen seen;
    seen.seen = true;
    for (int worm = 0; alive[worm] != '\0'; ++worm) {
        seen.alive[worm] = alive[worm] == '1';
        if (seen.alive[worm]) ++seen.alive_count;
    }
    for (std::size_t worm = 0; worm < points.size(); ++worm) seen.points[worm] = points[worm];
    return seen;
}

// The moments written as "crash 2", "points", "round end", joined by commas.
std::string written(const std::vector<Moment>& moments) {
    std::string text;
    for (const Moment& moment : moments) {
        if (!text.empty()) text += ", ";
        switch (moment.kind) {
            case MomentKind::kCrash:
                text += "crash " + std::to_string(moment.worm);
                break;
            case MomentKind::kPointsScored:
                text += "points";
                break;
            case MomentKind::kRoundEnd:
                text += "round end";
                break;
        }
    }
    return text;
}

TEST(GameMoments, FoundBetweenTwoLooks) {
    const struct {
        const char* name;
        WormsSeen before;
        WormsSeen now;
        const char* moments;
    } cases[] = {
        {"the first look", WormsSeen{}, look("111", {0, 0, 0}), ""},
        {"nothing changed", look("111", {1, 2, 0}), look("111", {1, 2, 0}), ""},
        {"a crash that scores the others", look("111", {0, 0, 0}), look("101", {1, 0, 1}),
         "crash 1, points"},
        {"two crashes together", look("1111", {}), look("0110", {0, 1, 1, 0}),
         "crash 0, crash 3, points"},
        {"the crash that ends the round", look("011", {0, 1, 1}), look("001", {0, 1, 2}),
         "crash 1, points, round end"},
        {"the last two crash together", look("11", {}), look("00", {}),
         "crash 0, crash 1, round end"},
        {"a new round starts", look("001", {0, 0, 3}), look("111", {0, 0, 3}), ""},
        {"points back to zero", look("11", {2, 3}), look("11", {0, 0}), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(written(moments_between(c.before, c.now)), c.moments) << c.name;
    }
}

}  // namespace
}  // namespace frontend
