// The headless runner's command line: the game's own argument and the runner's options.
#pragma once

#include <string>
#include <vector>

#include "bots/bots.h"
#include "runner/key_script.h"

namespace runner {

// A picture to save: the screen of frame `frame` (0 is the title screen) into `file`.
struct ShotRequest {
    long frame;
    std::string file;
};

// A picture to save by its place among all the pictures presented: 0 is the title screen.
// It reaches the pictures that are not a frame's last one, such as the score screen and the
// empty board that follow the end of a round.
struct PictureRequest {
    long number;
    std::string file;
};

// The whole game's state at the start of frame `frame`, before its keys are read, into `file`.
struct StateRequest {
    long frame;
    std::string file;
};

struct Options {
    bool has_game_argument = false;
    std::string game_argument;  // handed to the game as its one argument
    std::string keys_file;      // empty: no key script
    long frames = -1;           // -1: end after the last frame the script or a shot names
    std::string trace_file;     // empty: no trace
    std::vector<ShotRequest> shots;
    std::vector<PictureRequest> pictures;
    std::vector<StateRequest> save_states;
    std::string load_state_file;   // empty: the game starts from its argument
    std::vector<bots::Seat> bots;  // the worms the computer steers; empty: none
    bool help = false;             // --help: print the runner's usage and start nothing
};

// Reads tarvelix-headless [ARG] [--keys FILE] [--frames N] [--trace FILE] [--shot N:FILE]...
// [--picture K:FILE]... [--save-state N:FILE]... [--load-state FILE] [--bots LIST] (each option
// also as --name=VALUE). On a mistake returns false with a message in error.
bool parse_options(int argc, const char* const* argv, Options* options, std::string* error);

// The runner's usage text.
extern const char* const kRunnerUsage;

}  // namespace runner
