// Where tarvelix finds its four data files when it is not started in their folder: the
// folder named by TARVELIX_DATA, then beside the program (as built and as installed), then
// the current folder. A folder counts only when the game can open all four there as it
// opens them: the font for reading, the palettes and the title picture for reading and
// writing. When the first folder that holds all four lets the game read them but not write
// them (an installed game in a folder owned by root), the game uses a per-user copy instead.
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

// The data files, by the names the game opens them.
constexpr const char* kDataFileNames[] = {"fontcmca.dat", "default.pal", "creator.pal", "creator"};

// What keeps the game from using the data files in folder: one text per file that cannot be
// opened as the game opens it ("fontcmca.dat missing", "default.pal not writable", ...) or
// whose size or header is not what its kind needs ("fontcmca.dat is 0 bytes, a font has 2016
// bytes"); empty when all four are usable.
std::vector<std::string> data_file_problems(const std::string& folder);

// Whether folder holds all four as plain files the game can read, and the only problems
// are files it cannot open for writing.
bool readable_but_not_writable(const std::string& folder);

// The per-user data folder: $XDG_DATA_HOME/tarvelix when XDG_DATA_HOME is an absolute path,
// else $HOME/.local/share/tarvelix when HOME is one; empty when neither is.
std::string user_data_folder(const char* xdg_data_home, const char* home);

// Makes user (and the folders above it that are missing) a usable copy of the data files
// in installed. The files user already holds are kept as they are; each missing one is
// written under a temporary name and renamed into place, so that no name ever holds half a
// file and no link at a data file's name is written through. On failure false with a
// one-line message in error, and the files this call added are removed again. A note (else
// empty) says when a kept file differs from the installed one and is older than it.
bool make_user_copy(const std::string& installed, const std::string& user, std::string* note,
                    std::string* error);

// The first place without problems; or, when the first place that holds all four only lacks
// write access, the per-user copy made of it in user_folder (note as for make_user_copy). A
// folder named by TARVELIX_DATA that is passed over is named in the note, with why, one line
// before any note of the copy.
// Otherwise false, with a message in report: the places looked in and what each lacks, or
// why the copy could not be made or used.
bool find_data_folder(const std::vector<DataPlace>& places, const std::string& user_folder,
                      std::string* folder, std::string* note, std::string* report);

// The folder that holds the running program, from /proc/self/exe; empty when unknown.
std::string program_folder();

}  // namespace frontend
