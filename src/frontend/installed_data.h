// The installed data files for the programs that play in the folder they are started in,
// tarvelix-headless and tarvelix-demo: when that folder cannot give the game its data files,
// they use the folder that TARVELIX_DATA names or the installed share/tarvelix beside the
// program (its per-user copy when it is read-only), as tarvelix does.
#pragma once

#include <string>
#include <vector>

namespace frontend {

// Changes into the installed data folder when the current folder does not hold all four data
// files as the game opens them and such a folder is found. Returns the folder the program was
// started in when it changed folder, and empty when it stayed: the current folder then serves
// as before, its missing files reported by the game. A note goes to standard error under
// program's name, as tarvelix writes it.
std::string enter_installed_data(const char* program);

// path as seen from folder: a relative path with folder before it; an absolute one, an empty
// one and "-" unchanged.
std::string seen_from(const std::string& folder, const std::string& path);

// The command line with the values of the options that name files (as --name FILE or
// --name=FILE) and of those that name numbered files (N:FILE) seen from folder, up to "--".
std::vector<std::string> files_seen_from(const std::string& folder, int argc,
                                         const char* const* argv,
                                         const std::vector<std::string>& file_options,
                                         const std::vector<std::string>& numbered_file_options);

}  // namespace frontend
