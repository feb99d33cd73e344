// Where screenshots go: the folder the program was started from, as ever, unless the player
// may not write there (a game started from / or from an installed folder); then the
// pictures folder the desktop names in $XDG_PICTURES_DIR, else the home folder.
#pragma once

#include <string>

namespace frontend {

// The first of started_in, pictures_dir and home (each an absolute path; null or relative
// ones pass) that is a folder the player may write in; started_in when none is, so that a
// screenshot then fails and says so.
std::string screenshot_folder(const std::string& started_in, const char* pictures_dir,
                              const char* home);

}  // namespace frontend
