// Where tarvelix finds its four data files when it is not started in their folder: the
// folder named by TARVELIX_DATA, then beside the program (as built and as installed), then
// the current folder. A folder counts only when the game can open all four there as it
// opens them: the font for reading, the palettes and the title picture for reading and
// writing.
#pragma once

#include <string>
#include <vector>

namespace frontend {

// A folder to look in, and why it is looked in.
struct DataPlace {
    std::string folder;
    std::string reason;  // "TARVELIX_DATA", "beside the program", "the current folder"
};

// The places in the order they are tried: data_variable's folder when it is neither null
// nor empty; then, when program_folder is not empty, that folder itself, its ../data (as
// built) and its ../share/tarvelix (as installed); then current_folder. Each folder appears
// once, at its first place.
std::vector<DataPlace> data_places(const char* data_variable, const std::string& program_folder,
                                   const std::string& current_folder);

// What keeps the game from using the data files in folder: one text per file that cannot be
// opened as the game opens it ("fontcmca.dat missing", "default.pal not writable", ...);
// empty when all four can.
std::vector<std::string> data_file_problems(const std::string& folder);

// The first place without problems. When there is none, false, with a message in report
// that names each place looked in and what it lacks.
bool find_data_folder(const std::vector<DataPlace>& places, std::string* folder,
                      std::string* report);

// The folder that holds the running program, from /proc/self/exe; empty when unknown.
std::string program_folder();

}  // namespace frontend
