// Parsing the runner's command line.
#include "runner/options.h"

namespace runner {

// Turns the command line into an Options in one pass from left to right, then checks the rules
// that involve two options at once. Small helpers split an argument at its equals sign, read an
// N:FILE value and store a file name that may be given once. The first mistake ends the parse with
// a message in error, and the Options then keeps whatever was read before it. The Options passed
// in must be freshly made, because its own fields show whether an option has already been given.
const char* const kRunnerUsage =
    "Usage: tarvelix-headless [ARG] [--keys FILE] [--frames N] [--trace FILE] [--shot N:FILE]...\n"
    "                         [--picture K:FILE]... [--save-state N:FILE]... [--load-state FILE]\n"
    "                         [--bots LIST] [--] [ARG]\n"
    "Plays the game on the headless machine, from the current directory's data files.\n"
    "  ARG            the game's argument: display mode and number of worms, as in tarvelix\n"
    "  --keys FILE    key script: lines 'N TOKEN...', the keys typed during frame N\n"
    "  --frames N     Escape is typed during frame N+1, which ends the run\n"
    "  --trace FILE   CSV of every worm in every frame\n"
    "  --shot N:FILE  the screen of frame N (0: the title screen), PNG for *.png, else raw\n"
    "  --picture K:FILE\n"
    "                 the K-th picture presented, counted from 0 (the title screen) and\n"
    "                 including score screens; PNG for *.png, else raw\n"
    "  --save-state N:FILE\n"
    "                 the whole game's state at the start of frame N, before its keys are\n"
    "                 read (0: the title screen); may be given more than once\n"
    "  --load-state FILE\n"
    "                 goes on from a saved state instead of starting, without ARG: frames\n"
    "                 keep their numbers, keys of frames before the state's are ignored\n"
    "  --bots LIST    worms the computer steers, typing their keys like a player's:\n"
    "                 worm numbers, each with :easy, :normal or :hard (default), e.g. 3,4:easy\n"
    "  --             ends the options: what follows is the game's argument\n"
    "  --help, -h     this text\n";

namespace {

// Splits "--name=value" into name and value; a plain "--name" has no value.
void split_option(const std::string& argument, std::string* name, std::string* value,
                  bool* has_value) {
    // Only the first equals sign splits, so "--shot=3:a=b.png" gives the name "--shot" and the
    // value "3:a=b.png". Without one, substr up to npos takes the whole argument as the name.
    const auto equals = argument.find('=');
    *has_value = equals != std::string::npos;
    *name = argument.substr(0, equals);
    *value = *has_value ? argument.substr(equals + 1) : std::string();
}

// Reads N:FILE, the value of --shot (N a frame) and --picture (N a picture's number).
bool parse_numbered_file(const std::string& name, const char* what, const std::string& value,
                         long* number, std::string* file, std::string* error) {
    // The first colon ends the number, so the file name may hold colons itself: "12:a:b.png" is
    // number 12 and file "a:b.png".
    const auto colon = value.find(':');
    // The missing colon must be tested first, because npos + 1 wraps round to 0. The second test
    // refuses "12:", which names no file.
    if (colon == std::string::npos || colon + 1 == value.size() ||
        !parse_frame_number(value.substr(0, colon), number)) {
        *error = name + " wants N:FILE with " + what + " N (0 to " + std::to_string(kMaxFrame) +
                 ") and a file name, not '" + value + "'";
        return false;
    }
    *file = value.substr(colon + 1);
    return true;
}

// An empty target stands for an option not given yet. That is why an empty value is refused: once
// stored, it would let a second use of the option pass unnoticed.
bool set_once(const std::string& name, const std::string& value, std::string* target,
              std::string* error) {
    if (!target->empty()) {
        *error = name + " given twice";
        return false;
    }
    if (value.empty()) {
        *error = name + " wants a file name";
        return false;
    }
    *target = value;
    return true;
}

}  // namespace

bool parse_options(int argc, const char* const* argv, Options* options, std::string* error) {
    // Kept apart from options->frames because it also decides, after the loop, whether the shots
    // are held against the run's length.
    bool frames_given = false;
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // Only the first "--" is swallowed. A second one fails this test and becomes the game
        // argument.
        if (!options_ended && argument == "--") {
            options_ended = true;
            continue;
        }
        // "-h" has a single dash, so it must be caught before the next test, which would take it
        // for the game argument. Parsing goes on after it, and a later mistake still returns
        // false.
        if (!options_ended && argument == "-h") {
            options->help = true;
            continue;
        }
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the argument begins with "--". Something like "-3" is therefore a game argument, not an
        // unknown option.
        if (options_ended || argument.rfind("--", 0) != 0) {
            if (options->has_game_argument) {
                *error = "only one game argument may be given, not both '" +
                         options->game_argument + "' and '" + argument + "'";
                return false;
            }
            options->has_game_argument = true;
            options->game_argument = argument;
            continue;
        }
        std::string name;
        std::string value;
        bool has_value = false;
        split_option(argument, &name, &value, &has_value);
        if (name == "--help" && !has_value) {
            options->help = true;
            continue;
        }
        // The name is checked before a value is fetched, so an unknown option at the end of the
        // line is reported as unknown and not as lacking a value. "--help=x" also ends up here.
        if (name != "--keys" && name != "--frames" && name != "--trace" && name != "--shot" &&
            name != "--picture" && name != "--save-state" && name != "--load-state" &&
            name != "--bots") {
            *error = "unknown option '" + argument + "'";
            return false;
        }
        if (!has_value) {
            if (i + 1 >= argc) {
                *error = name + " wants a value";
                return false;
            }
            // The next argument is taken whatever it looks like: "--keys --trace" makes "--trace"
            // the key file. Advancing i keeps the loop from reading it again as an option.
            value = argv[++i];
        }
        if (name == "--keys") {
            if (!set_once(name, value, &options->keys_file, error)) return false;
        } else if (name == "--trace") {
            if (!set_once(name, value, &options->trace_file, error)) return false;
        } else if (name == "--frames") {
            if (frames_given) {
                *error = "--frames given twice";
                return false;
            }
            if (!parse_frame_number(value, &options->frames)) {
                *error = "--frames wants a number of frames, 0 to " + std::to_string(kMaxFrame) +
                         ", not '" + value + "'";
                return false;
            }
            frames_given = true;
        } else if (name == "--bots") {
            if (!options->bots.empty()) {
                *error = "--bots given twice";
                return false;
            }
            // An empty list counts as failure here, with the message left to parse_seats, so a
            // successful --bots is never empty and the test for a second one holds.
            options->bots = bots::parse_seats(value, *error);
            if (options->bots.empty()) return false;
        } else if (name == "--load-state") {
            if (!set_once(name, value, &options->load_state_file, error)) return false;
        } else if (name == "--save-state") {
            StateRequest state;
            if (!parse_numbered_file(name, "a frame number", value, &state.frame, &state.file,
                                     error)) {
                return false;
            }
            options->save_states.push_back(state);
        } else if (name == "--shot") {
            ShotRequest shot;
            if (!parse_numbered_file(name, "a frame number", value, &shot.frame, &shot.file,
                                     error)) {
                return false;
            }
            options->shots.push_back(shot);
        } else {
            // Only --picture can reach this branch, thanks to the list of names above. A new
            // option needs both an entry there and a branch of its own, or its value would be read
            // as a picture request.
            PictureRequest picture;
            if (!parse_numbered_file(name, "a picture number", value, &picture.number,
                                     &picture.file, error)) {
                return false;
            }
            options->pictures.push_back(picture);
        }
    }
    // Tested after the loop because the two may come in either order.
    if (options->has_game_argument && !options->load_state_file.empty()) {
        *error = "a game argument and --load-state together: the state names the game's argument";
        return false;
    }
    if (frames_given) {
        for (const auto& shot : options->shots) {
            // Escape is typed during frame N+1, so that frame still belongs to the run: with
            // --frames 10 a shot of frame 11 is accepted and one of frame 12 refused.
            if (shot.frame > options->frames + 1) {
                *error = "shot of frame " + std::to_string(shot.frame) +
                         " lies past the run's last frame, " + std::to_string(options->frames + 1);
                return false;
            }
        }
    }
    return true;
}

}  // namespace runner
