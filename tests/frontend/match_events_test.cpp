// The moments of keyboard reads held back for rollback across machines: heard only when told,
// in the order found, and found anew in frames played again; without holding, frames played
// again stay quiet as before.
#include "frontend/match_events.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/start.h"
#include "game/worm.h"

namespace {

using frontend::Moment;
using frontend::MomentKind;

// Checks how moments are found, held and told by setting worms' alive flags by hand between
// simulated key reads. The fixture registers hear, which appends what reaches the listener to this
// shared vector, while take_held_moments hands over what was held instead. Comparing the two shows
// whether a moment was told, held or dropped.
std::vector<Moment> g_heard;

void hear(const Moment& moment) {
    g_heard.push_back(moment);
}

class HeldMoments : public ::testing::Test {
  protected:
    // players_start and player are the game's globals. The count is put back in TearDown, while
    // the alive flags are set afresh here. Worms count from 0, so player[1] is worm 2.
    void SetUp() override {
        frontend::reset_match_events();
        frontend::listen_to_moments(hear);
        g_heard.clear();
        saved_players_ = players_start;
        players_start = 3;
        for (int n = 0; n < kPlayers; ++n) player[n].alive = n < 3 ? 1 : 0;
    }
    void TearDown() override {
        frontend::reset_match_events();
        players_start = saved_players_;
    }

  private:
    int saved_players_ = 2;
};

std::vector<MomentKind> kinds(const std::vector<Moment>& moments) {
    std::vector<MomentKind> found;
    for (const Moment& moment : moments) found.push_back(moment.kind);
    return found;
}

TEST_F(HeldMoments, AreHeardOnlyWhenToldInTheOrderFound) {
    frontend::hold_moments_of_reads(true);
    frontend::moments_at_key_read();
    player[1].alive = 0;
    frontend::moments_at_key_read();
    EXPECT_TRUE(g_heard.empty());
    // Taking hands over the held moments and empties the store, so a second take finds nothing;
    // telling them is a separate step.
    const std::vector<Moment> held = frontend::take_held_moments();
    ASSERT_EQ(kinds(held), (std::vector<MomentKind>{MomentKind::kRoundBegins, MomentKind::kCrash}));
    EXPECT_EQ(held[1].worm, 1);
    EXPECT_TRUE(frontend::take_held_moments().empty());
    frontend::tell_moments(held);
    EXPECT_EQ(kinds(g_heard), kinds(held));
}

TEST_F(HeldMoments, AFramePlayedAgainFindsItsOwnAnew) {
    frontend::hold_moments_of_reads(true);
    frontend::moments_at_key_read();
    frontend::take_held_moments();
    // Kept after the round's beginning was found and taken, so the replay below must not find that
    // beginning again.
    const frontend::MomentsRecord kept = frontend::moments_record();
    player[1].alive = 0;  // the guessed game: worm 2 crashes
    frontend::moments_at_key_read();
    frontend::take_held_moments();
    // Rolled back: worm 2 lives on in the corrected game, and worm 3 crashes instead.
    frontend::restore_moments(kept);
    player[1].alive = 1;
    frontend::moments_replayed_at_key_read();
    EXPECT_TRUE(frontend::take_held_moments().empty());
    player[2].alive = 0;
    frontend::moments_replayed_at_key_read();
    const std::vector<Moment> held = frontend::take_held_moments();
    ASSERT_EQ(kinds(held), std::vector<MomentKind>{MomentKind::kCrash});
    EXPECT_EQ(held[0].worm, 2);
    EXPECT_TRUE(g_heard.empty());
}

TEST_F(HeldMoments, WithoutHoldingFramesPlayedAgainStayQuiet) {
    frontend::moments_at_key_read();
    EXPECT_EQ(kinds(g_heard), std::vector<MomentKind>{MomentKind::kRoundBegins});
    player[1].alive = 0;
    // The replayed read tells nobody of the crash, yet still marks it in round_view, so the heard
    // count stays at the round's beginning alone.
    frontend::moments_replayed_at_key_read();
    EXPECT_EQ(g_heard.size(), 1u);
    EXPECT_TRUE(frontend::take_held_moments().empty());
    EXPECT_TRUE(frontend::round_view().crashed[1]);
}

}  // namespace
