// The game's argument as the game reads it (see argument_note.h).
#include "frontend/argument_note.h"

#include "game/start.h"

namespace frontend {
namespace {

constexpr const char* kModeNames[] = {"640 x 400", "640 x 480", "800 x 600", "1024 x 768"};
constexpr int kModes = 4;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

// What a player who typed the argument most likely meant, as an argument, or empty.
std::string meant(const std::string& argument) {
    // A single digit that is no mode but a number of worms: those worms in 640 x 400.
    if (argument.size() == 1 && is_digit(argument[0]) && argument[0] - '0' >= kModes &&
        argument[0] - '0' <= game::kMaxPlayers) {
        return "0" + argument;
    }
    return "";
}

}  // namespace

std::string argument_note(const std::string& argument) {
    if (argument.empty() || argument[0] == '-') return "";
    const char* argv[] = {"tarvelix", argument.c_str()};
    const game::GameArguments read = game::read_arguments(2, argv);
    const bool mode_as_typed = is_digit(argument[0]) && argument[0] - '0' == read.mode;
    const bool worms_as_typed =
        argument.size() == 1 || (is_digit(argument[1]) && argument[1] - '0' == read.players);
    if (mode_as_typed && worms_as_typed && argument.size() <= 2) return "";
    std::string note = quoted(argument) + " plays " + kModeNames[read.mode % kModes] + " with " +
                       std::to_string(read.players) +
                       " worms: the first character is the display mode (0 to 3), the second the "
                       "number of worms (2 to 8)";
    const std::string better = meant(argument);
    if (!better.empty())
        note += "; for " + argument + " worms in 640 x 400 ask for " + quoted(better);
    return note;
}

}  // namespace frontend
