// What the lobby remembers from one start to the next: its choices, the seats' names, the
// players' own keys, the mute, the window's size and full screen, in a small text file of the
// user's configuration folder (docs/playing.md describes it). Written whole under a temporary name
// and renamed into place; a file that cannot be read as such is set aside under another name, with
// a warning, and the defaults are used: it is never lost, and never stops the game.
#pragma once

#include <array>
#include <string>

#include "frontend/lobby.h"

namespace frontend {

constexpr int kSettingsVersion = 1;
constexpr const char* kSettingsFileName = "settings";

struct PartyChoices {
    int mode = 0;
    int first_to = 5;
    std::array<std::string, kPlayers> names{};  // UTF-8, per seat; empty: none
    KeyPairs pairs = default_key_pairs();
    bool muted = false;
    int window_width = 0;  // the window's size while not full screen; 0 x 0: none known
    int window_height = 0;
    bool full_screen = false;
};

// $XDG_CONFIG_HOME/tarvelix when XDG_CONFIG_HOME is absolute, else $HOME/.config/tarvelix when
// HOME is; empty when neither is (nothing is then remembered).
std::string settings_folder(const char* xdg_config_home, const char* home);

// The file's text for these choices.
std::string format_settings(const PartyChoices& choices);

// Reads the text into choices. False, with the first problem ("line 3: ..."), when it is not
// a settings file this program wrote; a file of a later version is read for the settings
// this one knows, the others passed over, and *newer set.
bool parse_settings(const std::string& text, PartyChoices* choices, std::string* problem,
                    bool* newer);

struct LoadedSettings {
    PartyChoices choices;
    std::string warning;     // empty: read as it was, or no file yet
    bool keep_file = false;  // a later version's file: not to be written over
};

// The choices in folder's file; the defaults when there is none, when it is empty, or when
// it is damaged, which is then renamed aside ("settings.damaged", or ".damaged-2" and so on
// when that name is taken) and named in the warning.
LoadedSettings load_settings(const std::string& folder);

// Writes the choices as folder's file, making the folders that are missing (mode 0700).
// False, with a message, when the file cannot be written; an older file then stays.
bool save_settings(const std::string& folder, const PartyChoices& choices, std::string* error);

}  // namespace frontend
