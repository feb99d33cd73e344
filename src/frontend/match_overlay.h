// The overlay and the match while the game runs: the countdown that holds a round's first
// picture, the hold of its last picture with the crash marked, the scoreboard over the
// score screen (shown for its three seconds, which a steering key cuts short) and on Tab, the match
// of
// --first-to with its winner's screen, and the final standings. It hears the game's moments
// (match_events.h) and holds the machine with the hold that keeps the picture on show.
#pragma once

#include <array>
#include <string>

#include "frontend/overlay_drawing.h"
#include "game/worm.h"

namespace frontend {

// How long each hold lasts, in ticks.
constexpr int kCountdownSteps = 3;           // "3", "2", "1"
constexpr int kCountdownStepTicks = 35;      // half a second each
constexpr int kRoundEndTicks = 70;           // one second
constexpr int kScoreScreenExtraTicks = 140;  // beyond the game's own second
constexpr int kWinnerTicks = 10 * 70;

// A worm as the players know it: its name, and the labels of the keys that steer it; empty
// labels: those of the game's key table (or the controller's sign).
struct WormLabels {
    std::string name;
    std::string left;
    std::string right;
};

struct MatchSettings {
    int first_to = 0;  // 0: no match, the game goes on as ever
    std::array<WormLabels, kPlayers> worms{};
    // The match's end, after its winner's screen: as Escape ends the game (null: the
    // machine's end).
    void (*end_match)() = nullptr;
    OverlayFont font;  // empty: the overlay draws no text
    // false: the overlay draws, but holds no picture (across machines, where one machine's
    // hold would stop every machine)
    bool holds = true;
};

// Starts listening to the game's moments. Called once, before the game starts.
void start_match_overlay(const MatchSettings& settings);

// Called by the session at each tick (after the moments are found), with whether the game
// is paused: holds count down only while it is not.
void match_overlay_tick(bool paused);

// A key press during play: true when the overlay takes it (Tab; any key on the winner's
// screen, which ends the game). Steering keys go on to the game whatever is held: pressed
// during the countdown they turn the worm at the round's next frame, and one pressed on the
// score screen ends it (take_score_screen_skip).
bool match_overlay_key(std::uint8_t character, std::uint8_t scan);

// A passing message shown at the picture's bottom (a screenshot's name), empty for none;
// shown at once, and kept until the next call.
void set_overlay_notice(const std::string& notice);

// Whether a steering key on the score screen asked to go on to the next round's countdown
// at once, the rest of the game's own second too; the question clears it.
bool take_score_screen_skip();

// The match is over (its end asked for): every hold let go, the scene kept as it is, and the
// game's moments no longer heard.
void match_overlay_stop();

// Whether the match has its winner (its winner's screen is on show) or its end is asked for.
bool match_decided();

// Escape's question, "leave the match?", shown over the picture or taken away.
void match_overlay_ask_leave(bool asking);

// Whether the overlay holds the machine now.
bool match_overlay_holding();

// The scene the overlay shows now.
const OverlayScene& overlay_scene();

// The winner's screen as the match stands now, with its final standings: what follows a
// party's match.
OverlayScene standings_scene();

// The final standings, one line a worm in play, ranked ("1. worm 2 (Z X): 3 points"; with a
// name, "1. Anna, worm 2 (Z X): 3 points").
std::string final_standings();

// Back to before start_match_overlay (for tests).
void reset_match_overlay();

}  // namespace frontend
