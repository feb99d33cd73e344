// The options of a game across machines that tarvelix and tarvelix-headless read alike, and
// the rules their combination keeps. Each program reads its own options besides (the window's
// optional host port, the headless machine's --peers and files) and hands these here.
#pragma once

#include <cstdint>
#include <string>

namespace netplay {

struct NetplayOptions {
    // One of hosting, joining and watching, or none.
    bool host = false;
    bool join = false;
    bool watch = false;
    int port = 0;             // the host's port: listened on, or reached
    bool port_named = false;  // --host named its port
    std::string address;      // joining or watching: the host's name or address, or the
                              // room's code through a relay
    std::string relay;        // --relay: the relay's name or address; empty: play directly
    int relay_port = 0;
    std::uint8_t worms = 0;     // --worms: bit n for worm n + 1; 0: not given
    int local_players = -1;     // --local-players; -1: not given
    int input_delay = -1;       // --input-delay in frames; -1: chosen at the start
    bool lockstep = false;      // --lockstep: every key waits for every machine
    int max_rollback = -1;      // --max-rollback in frames; -1: the usual
    std::string password_file;  // empty: no password

    bool netplay() const { return host || join || watch; }
};

// Whether name is one of the shared options: --host, --join, --watch, --relay, --worms,
// --local-players, --input-delay, --max-rollback, --lockstep (a flag, taken with an empty
// value), --password-file, and --password, which is refused.
bool is_shared_netplay_option(const std::string& name);

// Takes a shared option with its value: --host PORT (0 to 65535; 0: any free port; an empty
// value names none), --join and --watch HOST[:PORT] (the usual port when none is named) or a
// room's code, --relay HOST[:PORT] (the relay's usual port when none is named), --worms LIST,
// --local-players K (0 to 8), --input-delay D (0 to the largest delay), --max-rollback N (1 to
// 60), --lockstep, --password-file FILE. --password is refused: a password on the command line
// is shown to every user of the computer. False with a message.
bool take_netplay_option(const std::string& name, const std::string& value, NetplayOptions* options,
                         std::string* error);

// The rules of the combination, once every option is read: at most one of hosting, joining and
// watching; the other shared options only with one of them; the game's argument and the input
// delay from the host only; an input delay of 0 to 2 frames in rollback and of 1 or more in
// lockstep; no --max-rollback with --lockstep; a watcher steers no worms; --worms or
// --local-players, not both; through a relay, the host names no port and joiners name a
// room's code. game_argument: the game's argument given, null for none. False with a message.
bool check_netplay_options(const NetplayOptions& options, const char* game_argument,
                           std::string* error);

}  // namespace netplay
