// The merged keys of a game so far, as every machine played them, kept compactly and written
// out as a key script for tarvelix-headless, which then plays the same game alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "netplay/messages.h"

namespace netplay {

// The history stops growing at this size (about twenty hours of eight worms turning in
// every frame); a script written after that says it is incomplete.
constexpr std::size_t kMaxHistoryBytes = 64u << 20;

struct KeyHistory {
    std::vector<std::uint8_t> bytes;  // per frame with keys: frame (4 bytes), count, keys
    long end_frame = -1;              // the frame whose Escape ends the game, or -1
    bool complete = true;             // false once a frame had to be left out
};

// Adds frame's merged keys (frames come in rising order).
void add_to_history(long frame, const FrameRecord& record, KeyHistory* history);

// The key script: a comment block (each line of `comment` after "# "), then one line
// "FRAME TOKEN..." per frame with keys, and "END esc" for a game ended by its host.
std::string history_script(const KeyHistory& history, const std::string& comment);

// Writes the script to path; false with a message on failure.
bool write_history(const KeyHistory& history, const std::string& comment, const std::string& path,
                   std::string* error);

}  // namespace netplay
