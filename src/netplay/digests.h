// Digests that machines compare: of the game's state in a frame (the worm table, the random
// number state and the picture with its palette), and of the four data files, which must be
// the same on every machine for the game to run the same.
#pragma once

#include <cstdint>
#include <string>

namespace netplay {

// The game's data files, read from the current directory.
extern const char* const kDataFiles[4];

// A 64-bit digest of the game's state as it stands: every field of the eight worms, the
// random number state, the mode's size, the picture in the off-screen buffer and the
// palette. Reads the state only.
std::uint64_t state_digest();

// A digest of the four data files in directory (their bytes; a missing file counts as
// missing, which differs from an empty one).
std::uint64_t data_files_digest(const std::string& directory);

}  // namespace netplay
