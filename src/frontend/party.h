// The party: tarvelix without a game argument. The lobby, then a match of the players seated
// there, then its standings with "again" (the same seats) or back to the lobby, for as long
// as the players like; the program ends on Escape in the lobby or when the window closes.
// Each match's report and standings are printed as it ends; with --record, match n is
// recorded in its own file (see party_recording_path).
#pragma once

#include <string>
#include <vector>

#include "frontend/match_overlay.h"
#include "frontend/session.h"

namespace frontend {

struct PartySettings {
    SessionSettings session;         // the session's keys, repeat and overlay font
    std::string record_file;         // empty: no recordings
    std::string settings_folder;     // empty: nothing remembered
    std::vector<std::string> names;  // --names: the seats' names, over the remembered ones
    int first_to = 0;                // --first-to, over the remembered choice; 0: none given
    OverlayFont font;
    std::array<Rgb, kPlayers> colours{};  // the worms' colours in the game's palette
};

// The file that holds match n's keys (n from 1): FILE itself for the first, FILE with "-n"
// before its extension for the others ("party.keys", "party-2.keys").
std::string party_recording_path(const std::string& record_file, int match);

// Starts the session and plays the party to its end, on the machine's own loop.
[[noreturn]] void play_party(const PartySettings& settings);

}  // namespace frontend
