// The front end while the game runs: it owns the moment the game's keyboard read gets its
// keys, routes the players' keys, records what the game read, pauses, ends on Escape from
// every screen, seats controllers and says in the window what it is doing. It reads the
// game's state (the key table, the worms in play, the keyboard buffer) and never writes it
// or its picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bots/bots.h"
#include "frontend/match_overlay.h"
#include "frontend/recording.h"
#include "platform/hooks.h"

namespace frontend {

// How long the window confirms a screenshot, in ticks: three seconds.
constexpr int kMessageTicks = 3 * hooks::kTicksPerSecond;

// Where the players' keys go, and what each keyboard read of the game gets besides them: the
// way in for keys that come from elsewhere (a recording, other machines).
struct KeyRoute {
    // A key a player typed (on the keyboard or a controller) while the game is not paused,
    // Escape and P aside, which the front end acts on itself; true lets it go on into the
    // BIOS buffer. Null: every such key goes on.
    bool (*player_key)(std::uint8_t character, std::uint8_t scan) = nullptr;
    // At the game's frame-th keyboard read, once the keys pending then are in the buffer and
    // before the game reads it: types that frame's further keys with hooks::type_key. Null:
    // nothing more.
    void (*frame_keys)(long frame) = nullptr;
    // Shown in the window's status line while the game runs ("replay"); empty: nothing.
    const char* name = "";
};

struct SessionSettings {
    int repeat_delay_frames = 0;     // held keys' first repeat, in pictures after the press
    int repeat_period_frames = 1;    // and the pictures from one repeat to the next
    KeyRoute route;                  // the players' keys straight into the buffer by default
    Recording* recording = nullptr;  // null: no recording
    MatchSettings match;             // the overlay and the match
    // A match begun from the lobby: Escape asks before it leaves, and the match ends by an
    // Escape the front end types at the game's next read, so that the program goes on.
    bool party = false;
    // The worms the computer steers: at each keyboard read their keys follow the players' and
    // the route's, and the players' own keys of those worms are ignored.
    std::vector<bots::Seat> bots;
};

// Physical keys that steer another worm than the game's key table says (the lobby's seats
// and new keys): the key at scan goes into the buffer as the game's character. With any
// translation set, the other keys that give a steering character are dropped.
struct KeyTranslation {
    std::uint8_t scan;
    std::uint8_t character;
};

// Installs the front end on the machine and on the game's keyboard read. Called once, before
// the game starts.
void start_session(const SessionSettings& settings);

// The next match of a party: its overlay settings, its recording (null: none), its keys and
// the worms the computer steers.
void plan_match(const MatchSettings& match, Recording* recording,
                const std::vector<KeyTranslation>& keys, const std::vector<std::uint8_t>& plain,
                const std::vector<bots::Seat>& computer_seats);

// Shows the status line anew (the mute changed while no game runs).
void refresh_status();

// Events and ticks while no game runs (the lobby's), passed on by the session's own.
void set_idle_front_end(const hooks::FrontEnd& idle);

// The game driven step by step by a program of the front end's own (the party's): started,
// its waits, its steps, and whether it is over. game_over_asked: the front end ended it
// (a match's end, Escape answered), not the machine (the window closed).
void begin_game(const char* argument);
unsigned game_wait_ms();
void game_step();
bool game_over();
bool game_over_asked();

// Plays the game started with argument (null: none) to its end, driving its core stop by stop:
// at each stop before a frame's keys are read the quick save (F5), the quick load (F8) and
// rewinding (Backspace held) are done, but across machines. The game's exit status.
int drive_game(const char* argument);

// The same as the program plays it: the machine runs the steps (between the browser's frames,
// on the page) and ends the process with the game's status.
[[noreturn]] void play_game(const char* argument);

// The game's keyboard reads so far: the frame being played.
long frames_read();

// Whether the game is paused.
bool paused();

// What the window says beside the picture now.
const std::string& status();

// Back to before start_session (for tests): no recording, no route, not paused.
void reset_session();

}  // namespace frontend
