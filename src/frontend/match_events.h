// The game's moments as a front end sees them, found by reading the worm table at the
// machine's ticks and at the game's keyboard reads: a round begins, a worm crashes (and
// where), a round ends (and who survived), the score screen appears. Listeners hear each
// moment as it is found; the state of the round so far can be read at any time.
#pragma once

#include <array>
#include <vector>

#include "game/worm.h"

namespace frontend {

enum class MomentKind {
    kRoundBegins,  // the round's first picture is on show; heads as pictured
    kCrash,        // worm crashed at (x, y), a pixel of the board
    kRoundEnds,    // fewer than two worms are alive; survivor is the one left, or -1
    kScoreScreen,  // the game's score screen is on show
};

struct Moment {
    MomentKind kind = MomentKind::kRoundBegins;
    int worm = -1;  // kCrash: the worm that crashed; kRoundEnds: the survivor, or -1
    int x = 0;      // kCrash: where
    int y = 0;
};

// What the front end knows of the round being played or just ended.
struct RoundView {
    int round = 0;                       // rounds begun so far
    int worms = 0;                       // worms in play (0 to worms - 1)
    std::array<int, kPlayers> head_x{};  // each head as last pictured
    std::array<int, kPlayers> head_y{};
    std::array<bool, kPlayers> crashed{};  // crashed in this round
    std::array<int, kPlayers> crash_x{};   // where
    std::array<int, kPlayers> crash_y{};
    int last_crash = -1;                          // the worm that crashed last, -1: none yet
    std::array<int, kPlayers> points{};           // points now
    std::array<int, kPlayers> points_at_start{};  // points when the round began
    int survivor = -1;                            // after the round's end: the worm left, or -1
    bool ended = false;
};

// Where the game is as the moments go: before a round's first read, in a round, or after its
// end until the score screen is shown.
enum class MomentsPhase { kBeforeRound, kInRound, kRoundEnded };

// What the moments know: kept with a save state, so that a game put back in time finds its
// moments on from there.
struct MomentsRecord {
    MomentsPhase phase = MomentsPhase::kBeforeRound;
    RoundView view;
};

using MomentListener = void (*)(const Moment& moment);

// Adds a listener (kept until reset_match_events); a listener added twice hears once.
void listen_to_moments(MomentListener listener);

// The machine's tick: heads as the picture on show has them, and the score screen once its
// picture is shown. picture_kept: the machine still keeps the round's last picture on show.
void moments_at_tick(bool picture_kept);

// The game's keyboard read: the round's beginning, its crashes and its end.
void moments_at_key_read();

// A keyboard read played again unseen (going back in time): the round view follows the game
// as at a read, with a score screen shown before it where one was, but no listener hears.
void moments_replayed_at_key_read();

// Rollback across machines: the moments found at keyboard reads (played again or not) are
// held back instead of heard, until told with tell_moments once their frame is confirmed;
// the moments of ticks are heard as ever. Off by default; setting it drops what was held.
void hold_moments_of_reads(bool on);
// The moments held since the last take, in the order found.
std::vector<Moment> take_held_moments();
void tell_moments(const std::vector<Moment>& moments);

const RoundView& round_view();

MomentsRecord moments_record();
void restore_moments(const MomentsRecord& record);

// Back to before the first round, without listeners.
void reset_match_events();

}  // namespace frontend
