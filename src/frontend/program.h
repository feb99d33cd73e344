// The program tarvelix: its command line, the data search, and the game started with the
// front end around it, or alone with --classic.
#pragma once

namespace frontend {

constexpr int kStatusBadStart = 2;         // a bad command line, no data files, a bad file
constexpr int kStatusRecordingFailed = 1;  // the recording could not be completed

// Runs tarvelix. Returns only without playing: 0 after --help or --version, kStatusBadStart
// after a message on standard error. Otherwise the game ends the program through its own
// quit with status 0, or kStatusRecordingFailed after a message when the recording could
// not be written.
int run_tarvelix(int argc, const char* const* argv);

}  // namespace frontend
