// Reading the command line of tarvelix (see command_line.h).
#include "frontend/command_line.h"

#include <vector>

#include "frontend/typed_values.h"
#include "game/start.h"
#include "netplay/headless_netplay.h"
#include "netplay/lockstep.h"
#include "tarvelix/version.h"

namespace frontend {

// One string literal joined from its pieces. The limits it quotes, such as 1 to 9999 points or 1
// to 350 frames, are plain text here and are also held in constants and error messages, so a
// changed limit has to be changed in each place.
const char* const kUsage =
    "Usage: tarvelix [MP] [OPTIONS]\n"
    "  Without MP a lobby opens: players join by holding both of their keys.\n"
    "  M  display mode: 0 = 640 x 400 (default), 1 = 640 x 480, 2 = 800 x 600,\n"
    "     3 = 1024 x 768\n"
    "  P  number of worms, 2 to 8 (default 2)\n"
    "  Example: tarvelix 17 plays in 640 x 480 with seven worms.\n"
    "\n"
    "Options, before or after MP, each also as --name=VALUE:\n"
    "  --record FILE          write the keys the game reads, frame by frame, to FILE;\n"
    "                         tarvelix-headless MP --keys FILE replays the game exactly\n"
    "  --replay FILE          play a recording in the window; the players' keys are ignored\n"
    "  --repeat DELAY:FRAMES  held steering keys turn again after DELAY ms, then every\n"
    "                         FRAMES frames (default 150:4; 0 to 5000 ms, 1 to 350 frames)\n"
    "  --first-to N           a match: it ends at the end of the round in which a worm\n"
    "                         reaches N points (1 to 9999) and leads alone\n"
    "  --vsync on|off         show the pictures at the display's refreshes, so that they\n"
    "                         never tear, the game keeping its own 70 frames a second\n"
    "                         (default on; off shows each picture as it is due)\n"
    "  --names A,B,...        the worms' names (worm 1's first), up to 12 characters each,\n"
    "                         shown by the overlay and in the standings\n"
    "  --bots LIST            worms the computer steers, e.g. 3,4:easy: worm numbers,\n"
    "                         each with :easy, :normal or :hard (default hard); their\n"
    "                         keys are recorded like a player's (not across machines)\n"
    "  --classic              the game alone: none of the front end's keys, pause, sound,\n"
    "                         controllers, recordings, overlay, match, vsync or data search\n"
    "\n"
    "Across machines (see docs/playing.md):\n"
    "  --host [PORT]          host a game on UDP PORT (default 7470): a lobby lists the\n"
    "                         machines that join, Enter starts, Escape ends it for all\n"
    "  --join HOST[:PORT]     join the game hosted there; mode and worms come from the host;\n"
    "                         Escape leaves it\n"
    "  --watch HOST[:PORT]    follow that game without worms\n"
    "  --relay HOST[:PORT]    meet through a relay (UDP port 7471 by default), no port opened:\n"
    "                         --host shows the room's code and prints 'room CODE',\n"
    "                         --join CODE and --watch CODE enter that room\n"
    "  --worms LIST           the worms this machine steers, e.g. 2,3 (default: the next free)\n"
    "  --local-players K      how many worms, when --worms is not given (default 1)\n"
    "  --input-delay D        frames from a key to every machine reading it (host; default:\n"
    "                         from the round trip; 0 to 2, with --lockstep 1 to 60)\n"
    "  --max-rollback N       frames played ahead of the last frame every machine's keys are\n"
    "                         known for, before this machine waits (1 to 60, default 10)\n"
    "  --lockstep             no rollback: every frame waits for every machine's keys\n"
    "  --password-file FILE   the game's password, from the first line of FILE\n"
    "  This machine's first worm answers to q w, its second to z x, and so on; its game\n"
    "  controllers take its worms too.\n"
    "  --help                 this text\n"
    "  --version              the version\n"
    "\n"
    "Keys, left and right: worm 1 q w, worm 2 z x, worm 3 c v, worm 4 n m,\n"
    "  worm 5 k l, worm 6 \xC3\xA4 ', worm 7 1 2, worm 8 8 9, by their place on a Nordic\n"
    "  keyboard, whatever Shift, Caps Lock or AltGr say.\n"
    "  Escape ends the game, P or Pause pauses and resumes (losing the focus pauses too),\n"
    "  F12 saves the picture in the folder tarvelix was started from (Shift+F12 what the\n"
    "  window shows, the overlay included), Alt+Enter switches\n"
    "  to full screen, Tab shows the scores during a round. M mutes and unmutes the sound\n"
    "  (while fewer than four worms play, since M is worm 4's), F9 always does.\n"
    "  F5 saves the game, F8 puts it back (paused), Backspace held goes back in time, up\n"
    "  to ten seconds (not with --classic, nor across machines).\n"
    "Game controllers: each takes the next worm without one; the d-pad, the left stick and\n"
    "  the shoulder buttons turn it, Start pauses and resumes.\n"
    "Data files: from $TARVELIX_DATA, else beside the program, else the current folder;\n"
    "  files there that tarvelix may only read are copied into $XDG_DATA_HOME/tarvelix\n"
    "  (~/.local/share/tarvelix) and played from there.\n";

// Built by joining adjacent literals, so TARVELIX_VERSION has to be a string literal itself.
const char* const kVersionLine = "tarvelix " TARVELIX_VERSION "\n";

namespace {

// How take_option treats what follows the name: kFlag refuses a value, kValue requires one after =
// or as the next argument, and kOptionalPort takes the next argument only when it has the shape of
// a port.
enum class Kind { kFlag, kValue, kOptionalPort };

struct OptionName {
    const char* name;
    Kind kind;
};

// An option is known once it stands here, but its effect is coded elsewhere: a flag needs a line
// in take_flag and a value a branch in take_value.
constexpr OptionName kOptionNames[] = {
    {"--classic", Kind::kFlag},        {"--help", Kind::kFlag},
    {"--version", Kind::kFlag},        {"--record", Kind::kValue},
    {"--replay", Kind::kValue},        {"--repeat", Kind::kValue},
    {"--host", Kind::kOptionalPort},   {"--join", Kind::kValue},
    {"--watch", Kind::kValue},         {"--worms", Kind::kValue},
    {"--local-players", Kind::kValue}, {"--input-delay", Kind::kValue},
    {"--password-file", Kind::kValue}, {"--password", Kind::kValue},
    {"--first-to", Kind::kValue},      {"--vsync", Kind::kValue},
    {"--lockstep", Kind::kFlag},       {"--names", Kind::kValue},
    {"--relay", Kind::kValue},         {"--bots", Kind::kValue},
    {"--max-rollback", Kind::kValue},
};

// What --host takes as its port when it is written as a separate argument: three to five
// digits, which no game argument of two characters can be mistaken for.
bool looks_like_port(const std::string& text) {
    // Tests the shape alone: 99999 passes and goes on to take_value as it stands.
    if (text.size() < 3 || text.size() > 5) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// A number of one or two digits after --host that no game across machines can be started
// with (a display mode 0 to 3, then 2 to 8 worms): meant as a port, most likely, as in
// `--host 80`; taking it as the game's argument would host on the usual port unasked.
bool looks_like_short_port(const std::string& text) {
    if (text.empty() || text.size() > 2) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    // The loop has already proved both characters to be digits, so the mode needs just its upper
    // bound. 17 is mode 1 with seven worms and stays a game argument; 80 fails on its 8, and a
    // single digit such as 5 fails on its length.
    const bool game_argument =
        text.size() == 2 && text[0] <= '3' && text[1] >= '2' && text[1] <= '8';
    return !game_argument;
}

// Whole names are compared, so an abbreviation such as --rec is not found. The pointer returned
// leads into the constant table and stays valid.
const OptionName* find_option(const std::string& name) {
    for (const OptionName& option : kOptionNames) {
        if (name == option.name) return &option;
    }
    return nullptr;
}

constexpr std::size_t kMaxNames = 8;

// Splits at commas and puts each piece through valid_name, stopping at the first one refused.
// Names accepted before that point stay in the vector when it returns false.
bool parse_names(const std::string& text, std::vector<std::string>* names) {
    names->clear();
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        // For the last name comma is npos, and the huge count that results is cut by substr to the
        // rest of the text. After a trailing comma start equals the text's length, which substr
        // allows, so an empty name goes to valid_name.
        const std::string name = text.substr(start, comma - start);
        // The count is tested before the name is added, so the eighth name is stored and a ninth
        // refuses the whole list.
        if (!valid_name(name) || names->size() == kMaxNames) return false;
        names->push_back(name);
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

// Splits at the first colon, so 150:4 becomes a delay of 150 ms and a period of 4 frames. Both go
// into locals first, so a bad second half does not leave a new delay in options beside the old
// period.
bool parse_repeat(const std::string& text, Options* options) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    int delay = 0, period = 0;
    if (!parse_bounded(text.substr(0, colon), kMaxRepeatDelayMs, &delay)) return false;
    if (!parse_bounded(text.substr(colon + 1), kMaxRepeatPeriodFrames, &period)) return false;
    // parse_bounded is given just the upper limit, so the lower one is kept here: 150:0 is
    // refused, while a delay of 0 is allowed.
    if (period < 1) return false;
    options->repeat_delay_ms = delay;
    options->repeat_period_frames = period;
    return true;
}

// Carries the state of one pass over the command line. Its methods return false after a message
// has been put in error, and the first false ends the parse. Both pointers are used without a null
// test, so the caller has to supply them.
struct Parser {
    Options* options;
    std::string* error;
    // Holds names as the table spells them, which is why -h is recorded as --help.
    std::vector<std::string> seen;  // options given so far

    bool fail(const std::string& message) {
        *error = message;
        return false;
    }

    // Dispatches on the name, netplay options first. Whatever no branch claims ends at the file
    // names at the bottom, where anything but --record is stored as the replay file; a new value
    // option therefore needs its own branch above that.
    bool take_value(const std::string& name, const std::string& value) {
        if (netplay::is_shared_netplay_option(name))
            return netplay::take_netplay_option(name, value, options, error);
        if (name == "--vsync") {
            if (value == "on" || value == "off") {
                options->vsync = value == "on";
                return true;
            }
            return fail("--vsync takes on or off, not '" + value + "'");
        }
        if (name == "--repeat") {
            if (parse_repeat(value, options)) return true;
            return fail("--repeat takes DELAY_MS:FRAMES, 0 to 5000 ms and 1 to 350 frames, not '" +
                        value + "'");
        }
        if (name == "--bots") {
            // An empty list is the sign of failure here; parse_seats is handed the message string
            // itself, so fail is not called.
            options->bots = bots::parse_seats(value, *error);
            return !options->bots.empty();
        }
        if (name == "--first-to") {
            if (parse_bounded(value, kMaxFirstTo, &options->first_to) && options->first_to >= 1)
                return true;
            return fail("--first-to takes a number of points, 1 to 9999, not '" + value + "'");
        }
        if (name == "--names") {
            if (parse_names(value, &options->names)) return true;
            return fail(
                "--names takes up to 8 names apart by commas, each of up to 12 characters, not '" +
                value + "'");
        }
        // Catches the empty value of --record= as well as an empty argument. An empty file name
        // has to be refused because check_combinations takes an empty string to mean that the
        // option was not given.
        if (value.empty()) return fail(name + " needs a file name");
        (name == "--record" ? options->record_file : options->replay_file) = value;
        return true;
    }

    // Expects the table's spelling, which take_option passes, so -h arrives as --help. It just
    // sets fields: parsing goes on after --help, and a later bad option still fails the command
    // line.
    bool take_flag(const std::string& name) {
        if (name == "--classic") options->classic = true;
        if (name == "--help") options->help = true;
        if (name == "--version") options->version = true;
        if (name == "--lockstep") options->lockstep = true;
        return true;
    }

    // One option at argv[*index]; a value in the next argument moves the index on.
    bool take_option(int argc, const char* const* argv, int* index) {
        const std::string argument = argv[*index];
        const std::size_t equals = argument.find('=');
        // Without an equals sign the position is npos and substr yields the whole argument.
        // Splitting at the first sign leaves later ones in the value: --record=a=b names the file
        // a=b.
        const std::string name = argument.substr(0, equals);
        const OptionName* option = name == "-h" ? find_option("--help") : find_option(name);
        if (option == nullptr) return fail("unknown option '" + name + "'");
        // Runs before the option has any effect, so a repeated option is an error instead of the
        // last one winning. -h followed by --help counts as a repeat too.
        for (const std::string& earlier : seen) {
            if (earlier == option->name) return fail(std::string(option->name) + " given twice");
        }
        seen.push_back(option->name);
        if (option->kind == Kind::kFlag) {
            if (equals != std::string::npos) return fail(name + " takes no value");
            return take_flag(option->name);
        }
        if (option->kind == Kind::kOptionalPort) {
            // Set before looking for a port, so a bare --host is complete with the default port.
            options->host = true;
            options->port = netplay::kDefaultPort;
            // A port joined by = skips the guesses below, so --host=80 is passed on as a port
            // although it has two digits.
            if (equals != std::string::npos) return take_value(name, argument.substr(equals + 1));
            // --host 7470 takes the number and moves the index past it. With --host 17 the index
            // stays, and the main loop reads 17 next as the game's argument.
            if (*index + 1 < argc && looks_like_port(argv[*index + 1])) {
                ++*index;
                return take_value(name, argv[*index]);
            }
            // The argument is examined but not consumed, since this branch ends the parse.
            // Anything else after --host, such as another option, is left to the main loop.
            if (*index + 1 < argc && looks_like_short_port(argv[*index + 1])) {
                const std::string text = argv[*index + 1];
                return fail("'" + text +
                            "' after --host is neither a port (three to five digits; "
                            "--host=" +
                            text +
                            " for this one) nor a game's argument (a display "
                            "mode 0 to 3, then 2 to 8 worms)");
            }
            return true;
        }
        if (equals != std::string::npos) return take_value(name, argument.substr(equals + 1));
        // Tests that an argument exists, not what it looks like: in --record --vsync the second
        // word becomes the file name.
        if (*index + 1 >= argc) return fail(name + " needs a value");
        // Moves the caller's loop index onto the value, so that the loop's own step goes on to the
        // argument after it.
        ++*index;
        return take_value(name, argv[*index]);
    }

    bool take_game_argument(const std::string& argument) {
        // Uses the flag rather than the text, because an empty argument also counts as the game's
        // argument and would otherwise let a second one through.
        if (options->has_game_argument) {
            return fail("one game argument only, not '" + options->game_argument + "' and '" +
                        argument + "'");
        }
        options->has_game_argument = true;
        options->game_argument = argument;
        return true;
    }

    // Tells what was typed, whatever value it stored. The name must be the table's spelling.
    bool given(const char* name) const {
        for (const std::string& earlier : seen) {
            if (earlier == name) return true;
        }
        return false;
    }

    // check_netplay_options runs for every command line, with a null argument when no game
    // argument was typed. The refusals after it concern options that clash with playing across
    // machines, so they are skipped for a local game.
    bool check_netplay() {
        const char* argument =
            options->has_game_argument ? options->game_argument.c_str() : nullptr;
        if (!netplay::check_netplay_options(*options, argument, error)) return false;
        if (!options->netplay()) return true;
        if (options->classic) {
            return fail(
                "--classic cannot be used with --host, --join or --watch: playing "
                "across machines needs the front end");
        }
        if (!options->replay_file.empty()) return fail("--replay cannot be used across machines");
        if (given("--first-to")) return fail("--first-to cannot be used across machines");
        if (given("--bots")) {
            return fail(
                "--bots cannot be used across machines: each machine steers its players' "
                "worms only");
        }
        return true;
    }

    // The computer's worms among the worms the game's argument plays (two without one).
    bool check_bots() {
        if (options->bots.empty()) return true;
        if (!options->replay_file.empty()) {
            return fail("--bots cannot be used with --replay: a recording holds its bots' keys");
        }
        // Laid out like a program's own arguments, so that the game's reader decides how many
        // worms play. With no game argument a count of 1 hides the empty second entry and the
        // reader's defaults apply; with 17 the bots are checked against seven worms.
        const char* game_argv[] = {"tarvelix", options->game_argument.c_str()};
        const int worms =
            game::read_arguments(options->has_game_argument ? 2 : 1, game_argv).players;
        *error = bots::check_seats(options->bots, worms);
        // check_seats answers with a message, and an empty one means the seats fit, so the string
        // serves as both result and error.
        return error->empty();
    }

    // Runs once all arguments are read, so the order in which options were typed makes no
    // difference: --record before or after --classic is refused alike. Netplay is checked first
    // and its message wins when several rules are broken.
    bool check_combinations() {
        if (!check_netplay()) return false;
        const bool recording = !options->record_file.empty();
        const bool replaying = !options->replay_file.empty();
        if (recording && replaying) return fail("--record and --replay cannot be used together");
        if (options->classic) {
            // Compared with what was typed rather than with stored values, so even --vsync on,
            // which asks for the default, is refused with --classic.
            for (const char* name : {"--record", "--replay", "--repeat", "--first-to", "--vsync",
                                     "--names", "--bots"}) {
                for (const std::string& earlier : seen) {
                    if (earlier == name)
                        return fail(std::string(name) + " cannot be used with --classic");
                }
            }
        }
        return check_bots();
    }
};

}  // namespace

// Resets options, feeds each argument to a Parser and checks the combinations last. After a false
// return options may be partly filled: 17 --bogus leaves 17 as the game argument, so the fields
// are meaningful only on success.
bool parse_command_line(int argc, const char* const* argv, Options* options, std::string* error) {
    *options = Options{};
    Parser parser{options, error, {}};
    bool options_ended = false;
    // Starts past the program's name. take_option may move the index on when it uses the next
    // argument as a value.
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        // The first -- is dropped and turns option reading off; a second one is then an ordinary
        // game argument.
        if (!options_ended && argument == "--") {
            options_ended = true;
            continue;
        }
        // An empty argument is tested before its first character is read, and goes to the game. A
        // lone - counts as an option and fails as unknown, unless it follows --.
        const bool is_option = !options_ended && !argument.empty() && argument[0] == '-';
        if (is_option ? !parser.take_option(argc, argv, &index)
                      : !parser.take_game_argument(argument)) {
            return false;
        }
    }
    return parser.check_combinations();
}

}  // namespace frontend
