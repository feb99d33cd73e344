// Going back in time in the window: a quick save and its load, and rewinding through the last
// ten seconds. The front end drives the game's core and acts at its stops: at each stop before
// a frame's keys are read it keeps a save state every kStateIntervalFrames frames, in a ring
// that covers the last ten seconds, and it keeps the keys every frame read. A frame between
// two kept states is reached by loading the one before it and playing the frames from there
// again, unseen and unheard, with the keys they read. A recording follows: it always holds the
// keys of the game as it is being played (recording.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/recording.h"
#include "platform/hooks.h"

namespace frontend {

constexpr long kStateIntervalFrames = hooks::kTicksPerSecond / 2;
constexpr long kRewindFrames = 10 * hooks::kTicksPerSecond;
// Frames gone back at each tick while rewinding: double speed.
constexpr long kRewindStepFrames = 2;

struct TimelineSettings {
    Recording* recording = nullptr;  // null: none
    // Called after the game was put back at a stop, before any frame is played from there.
    void (*after_load)() = nullptr;
};

// Starts anew for a game: nothing kept, nothing saved.
void start_timeline(const TimelineSettings& settings);

// Whether the core stands at a stop before a frame's keys are read (the title screen too).
bool at_frame_stop();

// At each stop before a frame's keys are read: keeps the state when one is due.
void keep_state_at_stop();

// The keys frame `frame` read, as the game found them in the BIOS buffer.
void keys_read(long frame, const std::vector<std::uint8_t>& keys);

// Whether frames are being played again unseen now. Their keyboard reads take their keys from
// type_replayed_keys; nothing else of the front end should act on them.
bool replaying_frames();

// At a keyboard read played again: types the keys that frame read, past the ones that the
// buffer holds already (the keys that had come before the stop its state was kept at).
void type_replayed_keys(long frame, const std::vector<std::uint8_t>& in_buffer);

// The quick save at a frame stop: the state, the moments and the keys read so far. False with
// a message when the state cannot be saved.
bool quick_save(std::string* error);

// The frame the quick save stands before, or -1 for none.
long quick_save_frame();

// Puts the quick save back and shows its picture: the states kept for rewinding are dropped,
// the keys read are the save's, and the recording is written anew from them. False with a
// message when nothing is saved or the state is refused.
bool quick_load(std::string* error);

// The earliest frame a rewind begun at frame `from` may reach.
long earliest_rewind_frame(long from);

// Goes back to the stop before frame `frame` (from the earliest rewind frame up to the frame
// now) and shows its picture. The states and keys of later frames are kept until
// go_on_from_here, so that a rewind may go back further and further.
bool go_back_to(long frame, std::string* error);

// The game goes on from the stop it stands at: what was kept of later frames is dropped.
void go_on_from_here();

// Back to before start_timeline (for tests).
void reset_timeline();

}  // namespace frontend
