// The command line of tarvelix: the game's own argument and the front end's options, which
// may come before or after it, each also as --name=VALUE.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bots/bots.h"
#include "netplay/netplay_options.h"

namespace frontend {

// Held steering keys repeat after this long, then every this many frames.
constexpr int kDefaultRepeatDelayMs = 150;
constexpr int kDefaultRepeatPeriodFrames = 4;
// The ranges --repeat takes.
constexpr int kMaxRepeatDelayMs = 5000;
constexpr int kMaxRepeatPeriodFrames = 350;

constexpr int kMaxFirstTo = 9999;

// The shared options of a game across machines are the netplay ones.
struct Options : netplay::NetplayOptions {
    bool has_game_argument = false;
    std::string game_argument;  // handed to the game as its one argument
    bool classic = false;       // the game alone, as without a front end
    std::string record_file;    // empty: no recording
    std::string replay_file;    // empty: no replay
    int repeat_delay_ms = kDefaultRepeatDelayMs;
    int repeat_period_frames = kDefaultRepeatPeriodFrames;
    int first_to = 0;                // 0: no match
    std::vector<std::string> names;  // --names: worm 1's, worm 2's, ...; an empty one: none
    bool vsync = true;  // pictures shown at the display's refreshes, where the window can
    std::vector<bots::Seat> bots;  // the worms the computer steers; empty: none
    bool help = false;
    bool version = false;
};

// Reads tarvelix [ARG] [--classic] [--record FILE] [--replay FILE] [--repeat DELAY_MS:FRAMES]
// [--first-to N] [--names A,B,...] [--vsync on|off] [--bots LIST]
// [--host [PORT] | --join HOST[:PORT] | --watch HOST[:PORT]] [--worms LIST]
// [--local-players K] [--input-delay D] [--password-file FILE] [--help] [--version],
// options before or after ARG; "--" ends the options, so that an ARG starting with '-' can
// follow. --host takes the next argument as its PORT only when it is a number of three to
// five digits, which no game argument is (--host=PORT always names one). On a mistake returns false
// with a one-line message that names the option or value in error.
bool parse_command_line(int argc, const char* const* argv, Options* options, std::string* error);

// The usage text of --help, with the keys.
extern const char* const kUsage;

// "tarvelix VERSION".
extern const char* const kVersionLine;

}  // namespace frontend
