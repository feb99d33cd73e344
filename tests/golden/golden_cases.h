// The golden suite's cases, as cases.txt lists them: one line a case, giving the game's
// argument, how the run ends and which pictures it saves.
#pragma once

#include <string>
#include <vector>

namespace golden {

// A picture a case saves: a frame's own (tarvelix-headless --shot) or a picture by its
// number among all those presented (--picture), as the score screen needs.
struct SavedPicture {
    bool by_number;  // false: frame `number`'s own picture
    long number;
};

struct GoldenCase {
    std::string name;
    std::string argument;  // the game's argument; empty: none
    long frames;           // --frames; -1: the key script's Escape or last frame ends the run
    std::vector<SavedPicture> pictures;
};

// Reads cases.txt: lines "NAME ARGUMENT FRAMES PICTURE...", where ARGUMENT and FRAMES may
// be "-" (none), and each PICTURE is fN (frame N's own) or pK (picture K). Blank lines and
// lines starting with '#' are skipped. On a mistake returns false with a message naming
// source and the line.
bool parse_cases(const std::string& text, const std::string& source, std::vector<GoldenCase>* cases,
                 std::string* error);

// The file a saved picture goes to: frame-0042.png or picture-0043.png.
std::string picture_file(const SavedPicture& picture);

// The files a case's run writes, each compared with its golden file: report.txt (standard
// output), trace.csv, then the pictures in the order cases.txt gives them.
std::vector<std::string> output_files(const GoldenCase& golden_case);

// The key script of a case, in its golden folder beside the files it produced.
constexpr const char* kKeyScriptFile = "script.keys";

// tarvelix-headless's arguments for a case: the game's argument, the key script when
// keys_file is not empty, the frames, the trace and the pictures, written into out_dir.
std::vector<std::string> runner_arguments(const GoldenCase& golden_case,
                                          const std::string& keys_file, const std::string& out_dir);

}  // namespace golden
