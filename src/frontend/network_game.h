// The window's part in a game across machines, on the netplay session: the host's lobby
// during the title screen, this machine's keys taken from the window and sent on, the merged
// keys of every machine typed at the game's keyboard read, the waits, Escape, and the end.
// This machine's players use the usual pairs: its first worm answers to the first pair
// (q/w), its second to the second (z/x), and so on.
#pragma once

#include <cstdint>
#include <string>

#include "frontend/command_line.h"
#include "frontend/recording.h"
#include "platform/hooks.h"

namespace frontend {

// Opens this machine's part before the game starts: the host opens its port; a joiner or
// watcher reaches the host and waits, telling standard error, until the host starts the game.
// The data files in data_folder must be the same on every machine. On success sets
// game_argument to the argument the game runs with. False with a message when it cannot
// (status then says which status to exit with).
bool open_network_game(const Options& options, const std::string& data_folder,
                       std::string* game_argument, std::string* error, int* status);

// Whether a game across machines is on.
bool network_game();

// What the window says of the game across machines (the lobby, a wait, a notice); empty
// when nothing.
const std::string& network_status();

// A key of this machine's window: kept for the next keyboard read when it steers one of
// this machine's worms, Escape noted, Enter starting the host's lobby. Never stored in the
// BIOS buffer.
void network_key(const hooks::Event& event);

// Each tick: the host's lobby holds the machine on the title screen until Enter.
void network_tick();

// Lockstep, at the game's keyboard read of `frame`, after the window's keys were taken in:
// this machine's keys go out, and the merged keys of the frame are typed (Escape at the end).
void network_key_read(long frame);

// Whether the game across machines plays rollback: the frame's keys are then typed at the
// stop before its keyboard read (network_stop), where a rollback may load a state and play
// the frames since again, and not at the read.
bool network_rolls_back();

// Whether the stop the game stands at has still to be played by rollback.
bool network_stop_wants_playing();

// Rollback, at the stop before a frame's keyboard read: this machine's keys go out, a late
// key of another machine is corrected by playing the frames since again unseen, and the
// frame's keys are typed. The recording (null: none) gets each frame's keys once every frame
// up to it is confirmed.
void network_stop(Recording* recording);

// Whether the keyboard reads now are of frames played again by a rollback at a stop.
bool network_replaying();

// How many worms this machine steers: its controllers take these, by their pairs.
int network_local_worms();

// At exit: lets the others finish and says how the game went. The exit status to end with:
// 0, or the status of a game that ended early.
int finish_network_game();

}  // namespace frontend
