// The front end while the game runs: it owns the moment the game's keyboard read gets its
// keys, records them, plays a recording, pauses, ends on Escape from every screen, seats
// controllers and says in the window what it is doing. It reads the game's state (the key
// table, the worms in play) and never writes it or its picture.
#pragma once

#include <cstdint>
#include <string>

#include "frontend/match_overlay.h"
#include "frontend/recording.h"
#include "runner/key_script.h"

namespace frontend {

// How long the window confirms a screenshot, in ticks.
constexpr int kMessageTicks = 3 * 70;

struct SessionSettings {
    int repeat_delay_frames = 0;
    int repeat_period_frames = 1;
    bool replaying = false;
    runner::KeyScript replay;        // the keys of each frame, when replaying
    Recording* recording = nullptr;  // null: no recording
    MatchSettings match;             // the overlay and the match
};

// Installs the front end on the machine and on the game's keyboard read. Called once, before
// the game starts.
void start_session(const SessionSettings& settings);

// The game's keyboard reads so far: the frame being played.
long frames_read();

// Whether the game is paused.
bool paused();

// What the window says beside the picture now.
const std::string& status();

// Back to before start_session (for tests): no recording, no replay, not paused.
void reset_session();

}  // namespace frontend
