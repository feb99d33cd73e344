// The headless runner: the game as the real program runs it, on the headless machine,
// typing its keys from a script and writing a trace and screenshots frame by frame.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "files/outputs.h"
#include "runner/options.h"

namespace runner {

constexpr int kStatusBadArguments = 2;  // a mistake in the options or the key script
constexpr int kStatusOutputFailed = 1;  // a trace or shot could not be written

// Runs tarvelix-headless with its command line and returns its exit status: 0 after --help,
// kStatusBadArguments after a message on standard error, otherwise the game's once it has
// ended, unless a trace, a shot or a state could not be written (kStatusOutputFailed, with a
// message on standard error).
int run_headless(int argc, const char* const* argv);

// What a front end around the runner decides instead of the runner (netplay does): the keys
// typed in each frame, the end, and the exit status.
struct FrontEnd {
    // Called in every frame, frame 0 (the title screen) included, with the keys the script
    // names for it; fills `typed` with the keys to type instead. The runner then types no
    // Escape of its own: the front end ends the game by typing one.
    std::function<void(long frame, const std::vector<std::uint8_t>& scripted,
                       std::vector<std::uint8_t>* typed)>
        keys;
    // Called once the game has ended, after its report and before the trace is closed, with
    // the last frame played; returns the exit status to end with (0 keeps the game's).
    std::function<int(long last_frame)> finish;
    // When set, the front end decides the trace's rows (rollback writes a frame's rows once
    // its stop is final): called after each frame's keys and at the end, it moves the rows
    // made since into `rows`; the runner then makes none of its own.
    std::function<void(std::string* rows)> take_trace_rows;
};

// The trace's rows of the frame the game stands at, for a front end that keeps them.
void trace_rows_now(long frame, std::string* rows);

// Loads the key script and the state of options and opens the trace. False with a message
// (for exit status kStatusBadArguments) when one fails, or when an output is the same file as
// an input (the key script, the state loaded, a data file, front_end_inputs) or as another
// output (front_end_outputs included); a refused state changes nothing.
bool prepare_run(const Options& options, std::string* error,
                 const std::vector<files::NamedFile>& front_end_inputs = {},
                 const std::vector<files::NamedFile>& front_end_outputs = {});

// Plays the game as run_headless does after prepare_run, with the front end's keys, to its
// end; returns the exit status.
int play_run(const Options& options, FrontEnd front_end);

}  // namespace runner
