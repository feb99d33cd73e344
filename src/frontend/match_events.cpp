// Finding the game's moments (see match_events.h). The worms move between a picture and the
// keyboard read that follows it, so a crash is found at the read, at the pixel the worm
// moved into, and the heads of the picture on show are the ones read at the last tick.
#include "frontend/match_events.h"

#include <algorithm>
#include <vector>

#include "game/rounds.h"
#include "game/start.h"

namespace frontend {
namespace {

using Phase = MomentsPhase;

struct MatchEvents {
    std::vector<MomentListener> listeners;
    Phase phase = Phase::kBeforeRound;
    RoundView view;
    bool quiet = false;    // moments played again: nobody hears them
    bool holding = false;  // moments found at reads are held back, not heard yet
    bool in_read = false;
    std::vector<Moment> held;
};

MatchEvents g_events;

void tell(const Moment& moment) {
    if (g_events.quiet) return;
    if (g_events.holding && g_events.in_read) return g_events.held.push_back(moment);
    for (const MomentListener listener : g_events.listeners) listener(moment);
}

void read_points() {
    for (int n = 0; n < kPlayers; ++n) g_events.view.points[n] = player[n].points;
}

void begin_round() {
    RoundView& view = g_events.view;
    ++view.round;
    view.worms = std::clamp(players_start, 0, kPlayers);
    view.crashed.fill(false);
    view.last_crash = -1;
    view.survivor = -1;
    view.ended = false;
    // The first move has been scored already when a worm crashed at once.
    read_points();
    view.points_at_start = view.points;
    g_events.phase = Phase::kInRound;
    tell({MomentKind::kRoundBegins, -1, 0, 0});
}

void find_crashes() {
    RoundView& view = g_events.view;
    for (int n = 0; n < view.worms; ++n) {
        if (view.crashed[n] || player[n].alive == 1) continue;
        view.crashed[n] = true;
        view.crash_x[n] = player[n].ix;
        view.crash_y[n] = player[n].iy;
        view.last_crash = n;
        tell({MomentKind::kCrash, n, player[n].ix, player[n].iy});
    }
}

void end_round() {
    RoundView& view = g_events.view;
    for (int n = 0; n < view.worms; ++n) {
        if (player[n].alive == 1) view.survivor = n;
    }
    view.ended = true;
    g_events.phase = Phase::kRoundEnded;
    tell({MomentKind::kRoundEnds, view.survivor, 0, 0});
}

void read_heads() {
    for (int n = 0; n < kPlayers; ++n) {
        g_events.view.head_x[n] = player[n].ix;
        g_events.view.head_y[n] = player[n].iy;
    }
}

// The round's beginning, its crashes and its end, as a keyboard read finds them.
void find_moments_at_read() {
    if (g_events.phase == Phase::kRoundEnded) return;
    if (g_events.phase == Phase::kBeforeRound) begin_round();
    find_crashes();
    read_points();
    if (worms_alive() < 2) end_round();
}

}  // namespace

void listen_to_moments(MomentListener listener) {
    auto& listeners = g_events.listeners;
    if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end()) {
        listeners.push_back(listener);
    }
}

void moments_at_tick(bool picture_kept) {
    if (g_events.phase == Phase::kRoundEnded) {
        if (picture_kept) return;
        // The first tick after the round's last picture is let go follows the score screen's.
        g_events.phase = Phase::kBeforeRound;
        read_points();
        tell({MomentKind::kScoreScreen, -1, 0, 0});
        return;
    }
    read_heads();
}

void moments_at_key_read() {
    g_events.in_read = true;
    find_moments_at_read();
    g_events.in_read = false;
}

void moments_replayed_at_key_read() {
    // Held moments of a frame played again are its own, found anew.
    g_events.quiet = !g_events.holding;
    // The score screen, shown between the round's end and this read, has come and gone.
    if (g_events.phase == Phase::kRoundEnded) {
        g_events.phase = Phase::kBeforeRound;
        read_points();
    }
    moments_at_key_read();
    read_heads();
    g_events.quiet = false;
}

void hold_moments_of_reads(bool on) {
    g_events.holding = on;
    g_events.held.clear();
}

std::vector<Moment> take_held_moments() {
    std::vector<Moment> held;
    held.swap(g_events.held);
    return held;
}

void tell_moments(const std::vector<Moment>& moments) {
    for (const Moment& moment : moments) tell(moment);
}

const RoundView& round_view() {
    return g_events.view;
}

MomentsRecord moments_record() {
    return {g_events.phase, g_events.view};
}

void restore_moments(const MomentsRecord& record) {
    g_events.phase = record.phase;
    g_events.view = record.view;
}

void reset_match_events() {
    g_events = MatchEvents{};
}

}  // namespace frontend
