// The command line of tarvelix: the game's own argument and the front end's options, which
// may come before or after it, each also as --name=VALUE.
#pragma once

#include <cstdint>
#include <string>

namespace frontend {

// Held steering keys repeat after this long, then every this many frames.
constexpr int kDefaultRepeatDelayMs = 150;
constexpr int kDefaultRepeatPeriodFrames = 4;
// The ranges --repeat takes.
constexpr int kMaxRepeatDelayMs = 5000;
constexpr int kMaxRepeatPeriodFrames = 350;

constexpr int kMaxFirstTo = 9999;

struct Options {
    bool has_game_argument = false;
    std::string game_argument;  // handed to the game as its one argument
    bool classic = false;       // the game alone, as without a front end
    std::string record_file;    // empty: no recording
    std::string replay_file;    // empty: no replay
    int repeat_delay_ms = kDefaultRepeatDelayMs;
    int repeat_period_frames = kDefaultRepeatPeriodFrames;
    int first_to = 0;   // 0: no match
    bool vsync = true;  // pictures shown at the display's refreshes, where the window can
    bool help = false;
    bool version = false;
    // Across machines: one of hosting, joining and watching, or none.
    bool host = false;
    bool join = false;
    bool watch = false;
    int port = 0;               // the host's port: listened on, or reached
    std::string address;        // joining or watching: the host's name or address
    std::uint8_t worms = 0;     // --worms: bit n for worm n + 1; 0: not given
    int local_players = -1;     // --local-players; -1: not given
    int input_delay = 0;        // --input-delay in frames; 0: chosen at the start
    std::string password_file;  // empty: no password

    bool netplay() const { return host || join || watch; }
};

// Reads tarvelix [ARG] [--classic] [--record FILE] [--replay FILE] [--repeat DELAY_MS:FRAMES]
// [--first-to N] [--vsync on|off]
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
