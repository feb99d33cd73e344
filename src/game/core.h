// The game as a component that a front end drives: started with the program's argument,
// advanced one step at a time, asked what it shows, and ended, any number of times in one
// process. The core never waits and never ends the process: a wait is a number of
// milliseconds it names, for the driver to pass on the machine's clock before the next step.
//
// The core stops at three kinds of place. At a key read (kPlay) the frame's picture has been
// presented and the worms have moved; the next step reads the keys then in the BIOS buffer.
// On the title screen (kTitle, frame 0) and on a score screen (kScoreScreen) the picture is
// presented and the core waits; the next step goes on after the wait. kEnded: the game is
// over, its report printed when it ended through Escape.
#pragma once

#include <cstdint>
#include <string>

namespace game {

enum class Screen : std::uint8_t { kTitle, kPlay, kScoreScreen, kEnded };

// The core's own record, beside the game's and the library's globals.
struct CoreRecord {
    Screen screen = Screen::kEnded;
    long frames_read = 0;  // key reads so far: frame n's keys are read by the n-th
    int exit_status = 0;   // the program's status once ended: 0
    bool has_argument = false;
    std::string argument;  // the game's argument as started with
};
extern CoreRecord core;

// Starts a game as the program starts with argument (null: none): everything of a game
// before is released and set back to its value at program start, then the start-up runs up
// to the title screen's wait. An argument that starts with '-' prints the usage text and
// ends at once.
void start_game(const char* argument);

// The milliseconds the core waits before its next step: 2000 on the title screen, 1000 on
// a score screen, 0 at a key read and once ended.
unsigned wait_ms();

// The frame whose keys the next step reads: the title screen's 0, then 1, 2, ...
long next_frame();

// One step: on from where the core stopped to its next stop. Nothing once ended.
void advance();

// Ends the game where it is, without its report, and releases what it holds. The next
// start_game begins afresh.
void end_game();

// Runs the started game to its end, passing each wait with the machine's delay.

// Runs the started game to its end on the machine's own loop (platform::run_to_exit), then
// ends the process with the game's status. On the web machine the call returns to the
// browser, which goes on with the game from its timer.
[[noreturn]] void run_to_exit();

}  // namespace game
