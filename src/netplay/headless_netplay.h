// tarvelix-headless across machines: the runner's game, its keys going through a netplay
// session, so that several headless runs (or windows) play one game, in rollback or lockstep.
#pragma once

namespace netplay {

// Exit status of a machine that could not join, or whose game ended early: the host left,
// the machines' states differed, or the host dropped it.
constexpr int kStatusNetplayEnded = 3;

// The port a host listens on when none is named.
constexpr int kDefaultPort = 7470;

// Whether the command line asks for netplay (--host, --join or --watch).
bool wants_netplay(int argc, const char* const* argv);

// Whether the command line asks for --help (or -h) before a "--"; if so the runner's usage
// and the netplay options' are printed on standard output. The browser build has no netplay
// options and leaves its help to the runner.
bool print_help_if_asked(int argc, const char* const* argv);

// Runs tarvelix-headless with a netplay command line. Returns only without playing: 0 after
// --help, the runner's bad-arguments status after a message, kStatusNetplayEnded when the
// join failed. Otherwise the game ends the program.
int run_headless_netplay(int argc, const char* const* argv);

}  // namespace netplay
