// The settings file (see settings_file.h).
#include "frontend/settings_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

#include "files/whole_files.h"
#include "frontend/typed_values.h"

namespace frontend {
namespace {

// Turns the lobby's choices into lines of text and back, and keeps them in one file of the
// settings folder. Loading reads the whole file, then a line reader checks each setting into a
// scratch copy that replaces the caller's choices only when the entire text passes. Text that
// fails is moved to a free name beside the file and the defaults stand. Saving makes the folders,
// formats and writes. The two sides meet in keep_file: saving does not look at it, so the caller
// must heed it before saving.
constexpr std::size_t kLargestFile = 64 * 1024;
constexpr int kMostDamagedCopies = 99;
constexpr int kLargestWindow = 32767;

bool absolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

// Takes SCAN:CHARACTER in decimal: "30:97" gives scan 30 and character 97. Scan 0 and characters
// below the space (32) are refused, and *key is written only when both halves pass.
bool parse_key(const std::string& text, KeyChoice* key) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    int scan = 0, character = 0;
    if (!parse_bounded(text.substr(0, colon), 127, &scan) || scan == 0) return false;
    if (!parse_bounded(text.substr(colon + 1), 255, &character) || character < ' ') return false;
    *key = {static_cast<std::uint8_t>(scan), static_cast<std::uint8_t>(character)};
    return true;
}

// Compares scan codes only, across both keys of every pair, so two keys may share a character but
// no physical key may appear twice, even within one pair.
bool keys_apart(const KeyPairs& pairs) {
    std::vector<std::uint8_t> seen;
    for (const KeyPairChoice& pair : pairs) {
        for (const KeyChoice& key : {pair.left, pair.right}) {
            for (const std::uint8_t earlier : seen) {
                if (earlier == key.scan) return false;
            }
            seen.push_back(key.scan);
        }
    }
    return true;
}

// State carried from line to line. Version 0 means that no version line has been accepted yet,
// which is why a file may not give 0 itself.
struct Reader {
    PartyChoices* choices;
    std::string* problem;
    int line_number = 0;
    int version = 0;

    // Returns false so that a check can store its message and give up in one statement.
    bool fail(const std::string& what) {
        *problem = "line " + std::to_string(line_number) + ": " + what;
        return false;
    }

    // "name N TEXT": the rest of the line after the seat's number and one space.
    bool take_name(std::istringstream& fields, const std::string& line) {
        int seat = 0;
        std::string number;
        fields >> number;
        if (!parse_bounded(number, kPlayers, &seat) || seat < 1) return fail("no seat " + number);
        // Looks for the number as it was typed, from index 4 so that the search starts past the
        // word "name". In "name 2 Al" it is at 5, so at becomes 6 and the name starts at 7; taking
        // the rest of the line keeps spaces inside a name.
        const std::size_t at = line.find(number, 4) + number.size();
        const std::string name = at < line.size() ? line.substr(at + 1) : "";
        if (!valid_name(name)) return fail("a name of more than 12 characters or control ones");
        choices->names[seat - 1] = name;
        return true;
    }

    bool take_keys(std::istringstream& fields) {
        std::string number, left, right, rest;
        fields >> number >> left >> right;
        int pair = 0;
        if (!parse_bounded(number, kPlayers, &pair) || pair < 1) return fail("no worm " + number);
        KeyPairChoice keys;
        // Both keys must parse and nothing may follow them before the pair is stored. Clashes with
        // other pairs are not looked for here, since later lines may still change those.
        if (!parse_key(left, &keys.left) || !parse_key(right, &keys.right) || fields >> rest)
            return fail("keys are SCAN:CHARACTER SCAN:CHARACTER");
        choices->pairs[pair - 1] = keys;
        return true;
    }

    // "WIDTHxHEIGHT", each 1 to 32767.
    bool take_window(const std::string& value) {
        const std::size_t x = value.find('x');
        int width = 0, height = 0;
        // The test for a missing x comes first because the substr calls after it rely on a real
        // position. "640x400" splits at 3 into 640 and 400.
        if (x == std::string::npos || !parse_bounded(value.substr(0, x), kLargestWindow, &width) ||
            !parse_bounded(value.substr(x + 1), kLargestWindow, &height) || width < 1 || height < 1)
            return fail("window is WIDTHxHEIGHT, not '" + value + "'");
        choices->window_width = width;
        choices->window_height = height;
        return true;
    }

    // Handles the settings that take exactly one word. Names without a branch of their own fall
    // through to the yes-or-no case at the end, where anything but "muted" sets full_screen; a new
    // name in take_line's list therefore needs its own branch before that.
    bool take_value(const std::string& name, std::istringstream& fields) {
        std::string value, rest;
        fields >> value;
        if (fields >> rest) return fail(name + " takes one value");
        if (name == "mode") {
            if (parse_bounded(value, kDisplayModes - 1, &choices->mode)) return true;
            return fail("mode is 0 to 3, not '" + value + "'");
        }
        if (name == "first-to") {
            int points = 0;
            for (const int choice : kFirstToChoices) {
                if (parse_bounded(value, 9999, &points) && points == choice) {
                    choices->first_to = points;
                    return true;
                }
            }
            return fail("first-to is not one the lobby offers: '" + value + "'");
        }
        if (name == "window") return take_window(value);
        if (value == "yes" || value == "no") {
            (name == "muted" ? choices->muted : choices->full_screen) = value == "yes";
            return true;
        }
        return fail(name + " is yes or no, not '" + value + "'");
    }

    // One line; *newer is set for a later version's file, whose unknown settings pass.
    bool take_line(const std::string& line, bool* newer) {
        ++line_number;
        if (line.empty() || line[0] == '#') return true;
        std::istringstream fields(line);
        std::string name;
        fields >> name;
        // Until the version is known, nothing but blank lines and # lines may come before it,
        // because it decides how unknown names are treated below.
        if (version == 0) {
            std::string number, rest;
            fields >> number;
            if (name != "version" || !parse_bounded(number, 999999, &version) || version < 1 ||
                fields >> rest)
                return fail("the first setting is not the version");
            *newer = version > kSettingsVersion;
            return true;
        }
        if (name == "name") return take_name(fields, line);
        if (name == "keys") return take_keys(fields);
        for (const char* known : {"mode", "first-to", "muted", "window", "full-screen"}) {
            if (name == known) return take_value(name, fields);
        }
        // Reached only by names this version lacks. Known names were handled above, so their
        // values are checked as strictly in a later version's file.
        if (*newer) return true;
        return fail("unknown setting '" + name + "'");
    }
};

// Copy 1 ends in ".damaged", copy 2 in ".damaged-2".
std::string damaged_name(const std::string& path, int copy) {
    return path + (copy == 1 ? ".damaged" : ".damaged-" + std::to_string(copy));
}

// Renames the damaged file to the first free name beside it; link and unlink, so that no
// earlier copy is ever replaced.
std::string set_aside(const std::string& path) {
    for (int copy = 1; copy <= kMostDamagedCopies; ++copy) {
        const std::string aside = damaged_name(path, copy);
        if (link(path.c_str(), aside.c_str()) == 0) {
            unlink(path.c_str());
            return aside;
        }
        // Only a taken name is worth another try; any other error ends the search, and the empty
        // result tells load_settings that the file is still in place.
        if (errno != EEXIST) break;
    }
    return std::string();
}

bool make_folders(const std::string& folder, std::string* error) {
    // Starts at 1 to pass over the root's slash. "/a/b" makes "/a" first and then, when no slash
    // is left, the whole "/a/b"; parents must exist before their children.
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        // A folder that already exists is the usual case and counts as made. An empty folder name
        // fails here, so saving without a settings folder reports an error.
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            *error = part + ": cannot make the folder: " + std::strerror(errno);
            return false;
        }
        if (slash == std::string::npos) return true;
    }
}

}  // namespace

std::string settings_folder(const char* xdg_config_home, const char* home) {
    if (absolute(xdg_config_home)) return std::string(xdg_config_home) + "/tarvelix";
    if (absolute(home)) return std::string(home) + "/.config/tarvelix";
    return std::string();
}

std::string format_settings(const PartyChoices& choices) {
    std::string text =
        "# tarvelix's lobby: its choices, the seats' names, the players' keys, the mute and\n"
        "# the window.\n"
        "# Written by tarvelix; keys are SCAN:CHARACTER, the key's PC scan code and character.\n";
    // Must stay the first setting written, as take_line accepts no other before it.
    text += "version " + std::to_string(kSettingsVersion) + "\n";
    text += "mode " + std::to_string(choices.mode) + "\n";
    text += "first-to " + std::to_string(choices.first_to) + "\n";
    text += std::string("muted ") + (choices.muted ? "yes" : "no") + "\n";
    // An unknown size is left out, because take_window refuses 0 and the file could not be read
    // back.
    if (choices.window_width > 0 && choices.window_height > 0) {
        text += "window " + std::to_string(choices.window_width) + "x" +
                std::to_string(choices.window_height) + "\n";
    }
    text += std::string("full-screen ") + (choices.full_screen ? "yes" : "no") + "\n";
    for (int seat = 0; seat < kPlayers; ++seat) {
        if (!choices.names[seat].empty())
            text += "name " + std::to_string(seat + 1) + " " + choices.names[seat] + "\n";
    }
    for (int pair = 0; pair < kPlayers; ++pair) {
        const KeyPairChoice& keys = choices.pairs[pair];
        // Codes are written as numbers, not as characters: 'a' appears as 97.
        text += "keys " + std::to_string(pair + 1) + " " + std::to_string(keys.left.scan) + ":" +
                std::to_string(keys.left.character) + " " + std::to_string(keys.right.scan) + ":" +
                std::to_string(keys.right.character) + "\n";
    }
    return text;
}

bool parse_settings(const std::string& text, PartyChoices* choices, std::string* problem,
                    bool* newer) {
    PartyChoices read;
    *newer = false;
    Reader reader{&read, problem};
    std::size_t start = 0;
    while (start < text.size()) {
        // A last line without a newline runs to the end of the text; start then passes the size
        // and the loop ends.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        if (!reader.take_line(text.substr(start, end - start), newer)) return false;
        start = end + 1;
    }
    if (reader.version == 0) return reader.fail("no version");
    // Checked after the last line and over all pairs, including those the file does not mention: a
    // single keys line can clash with another worm's default keys.
    if (!keys_apart(read.pairs)) {
        *problem = "a key steers two worms";
        return false;
    }
    *choices = read;
    return true;
}

LoadedSettings load_settings(const std::string& folder) {
    LoadedSettings loaded;
    if (folder.empty()) return loaded;
    const std::string path = folder + "/" + kSettingsFileName;
    std::vector<std::uint8_t> bytes;
    std::string error;
    struct stat status {};
    // Only a file that does not exist returns silently here; other errors go on to the read, which
    // supplies the message for the warning.
    if (stat(path.c_str(), &status) != 0 && errno == ENOENT) return loaded;
    if (!files::read_whole_file(path, kLargestFile, &bytes, &error)) {
        loaded.warning = error + "; the lobby starts with its defaults";
        // The contents were never seen, so the file must not be replaced by defaults.
        loaded.keep_file = true;
        return loaded;
    }
    // Without this an empty file would fail for want of a version and be set aside as damaged.
    if (bytes.empty()) return loaded;
    const std::string text(bytes.begin(), bytes.end());
    std::string problem;
    bool newer = false;
    // On failure loaded.choices is untouched and still holds the defaults.
    if (parse_settings(text, &loaded.choices, &problem, &newer)) {
        loaded.keep_file = newer;
        if (newer) {
            loaded.warning = path +
                             ": written by a later version; read for what this one knows, "
                             "and not written over";
        }
        return loaded;
    }
    const std::string aside = set_aside(path);
    loaded.warning = path + ": " + problem + "; the lobby starts with its defaults";
    if (aside.empty()) {
        loaded.keep_file = true;
        loaded.warning += " (the file could not be set aside, so it is kept and not written)";
    } else {
        loaded.warning += " and the file is kept as " + aside;
    }
    return loaded;
}

// Returns false before any write when a folder cannot be made, with *error naming the part of the
// path that failed.
bool save_settings(const std::string& folder, const PartyChoices& choices, std::string* error) {
    if (!make_folders(folder, error)) return false;
    const std::string text = format_settings(choices);
    return files::write_file_atomically(folder + "/" + kSettingsFileName,
                                        reinterpret_cast<const std::uint8_t*>(text.data()),
                                        text.size(), error);
}

}  // namespace frontend
