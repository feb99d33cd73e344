// The headless runner: the game as the real program runs it, on the headless machine,
// typing its keys from a script and writing a trace and screenshots frame by frame.
#pragma once

namespace runner {

constexpr int kStatusBadArguments = 2;  // a mistake in the options or the key script
constexpr int kStatusOutputFailed = 1;  // a trace or shot could not be written

// Runs tarvelix-headless with its command line. Returns only without playing: 0 after
// --help, kStatusBadArguments after a message on standard error. Otherwise the game ends
// the program through its own quit, and the exit status is the game's, unless a trace or a
// shot could not be written (kStatusOutputFailed, with a message on standard error).
int run_headless(int argc, const char* const* argv);

}  // namespace runner
