// Save states: the whole of a game as bytes and back. A state holds the core's record, the
// game's and the library's globals, the image table's blocks, the emulated PC (video memory,
// colour registers, BIOS data area, display mode and window) and the machine's clock, so
// that a game loaded from it plays on exactly as the game it was saved from.
//
// The format: "TVXSTATE", the version (32 bits), the game's argument (a flag byte, a 16-bit
// length and its bytes), the body's length (64 bits), the body, then a 64-bit checksum of
// everything before it (Fletcher's sums over eight lanes of 64-bit words, mixed; see
// docs/core.md). Numbers are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace game {

constexpr std::uint32_t kStateVersion = 1;

// The largest state a loader reads: far more than a game's (under 2 MiB), so that a state
// with images of a library program still fits.
constexpr std::size_t kMaxStateBytes = 64u << 20;

// What a state's header names.
struct StateHeader {
    std::uint32_t version = 0;
    bool has_argument = false;
    std::string argument;
};

// The checksum a state ends with, of the size bytes before it.
std::uint64_t state_checksum(const std::uint8_t* bytes, std::size_t size);

// The whole state now into bytes (replaced). False with a message when the state holds what
// no save can keep: an image block of the program's own in the image table.
bool save_state(std::vector<std::uint8_t>* bytes, std::string* error);

// Reads a state's header, checking its signature and version: false with a message for
// another file or version.
bool read_state_header(const std::uint8_t* bytes, std::size_t size, StateHeader* header,
                       std::string* error);

// Puts the state back. A state that is damaged, cut short, of another version or not a
// state at all is refused with a message, and nothing is changed then.
bool load_state(const std::uint8_t* bytes, std::size_t size, std::string* error);

}  // namespace game
