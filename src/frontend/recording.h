// Recordings: the keys the game read at each of its keyboard reads, written as a key script
// of tarvelix-headless while the game goes, so that tarvelix-headless ARG --keys FILE plays
// the same game. Each frame's line is written as soon as the frame has read it. When the game
// goes back in time (a quick load, a rewind) the lines of the frames left behind are cut
// off the file, so that it always holds the keys of the game as it is being played.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace frontend {

// A frame's line in the file.
struct RecordedLine {
    long frame;
    long long start;  // its first byte's offset
    bool had_escape;
};

struct Recording {
    int handle = -1;
    std::string path;
    long long size = 0;               // the bytes written so far
    std::vector<RecordedLine> lines;  // in the file's order, frames rising
    long last_frame = 0;              // the last frame recorded
    bool last_had_escape = false;     // whether that frame's keys held Escape
    bool failed = false;              // a write failed; nothing more is written
    std::string error;                // why
};

// Writes the script's opening comment, which names the replay command for the game argument
// (game_argument null: none given), as a new file that replaces the one at path once the
// comment is written, as files::PendingFile puts a file in place; later frames are added to
// it there. False with a message on failure, the file at path then kept as it was.
bool open_recording(const std::string& path, const char* game_argument, Recording* recording,
                    std::string* error);

// The keys (character codes) the game read in frame `frame`; a frame without keys writes
// nothing.
void record_frame(Recording* recording, long frame, const std::vector<std::uint8_t>& keys);

// Cuts off the lines of frame `frame` and later: the game goes on from that frame anew.
void cut_recording(Recording* recording, long frame);

// Completes the recording when the game ends in frame `last_frame`, which always reads an
// Escape: a line for it is added unless already written, and the file is closed. False with
// a message if any write failed.
bool finish_recording(Recording* recording, long last_frame, std::string* error);

// The script's line for one frame's keys, with its line end: "N TOKEN TOKEN...\n".
std::string key_script_line(long frame, const std::vector<std::uint8_t>& keys);

}  // namespace frontend
