// The program tarvelix (see program.h).
#include "frontend/program.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/outputs.h"
#include "files/shown_text.h"
#include "files/whole_files.h"
#include "frontend/argument_note.h"
#include "frontend/command_line.h"
#include "frontend/data_folder.h"
#include "frontend/lobby_drawing.h"
#include "frontend/network_game.h"
#include "frontend/party.h"
#include "frontend/recording.h"
#include "frontend/replay.h"
#include "frontend/screenshot_folder.h"
#include "frontend/session.h"
#include "frontend/settings_file.h"
#include "game/start.h"
#include "platform/hooks.h"
#include "runner/key_script.h"

namespace frontend {
namespace {

constexpr const char* kProgramName = "tarvelix";
constexpr int kMillisecondsPerSecond = 1000;
constexpr const char* kFontFile = "fontcmca.dat";
constexpr std::size_t kFontBytes = 2016;
constexpr const char* kPaletteFile = "default.pal";
constexpr std::size_t kPaletteBytes = 768;
constexpr std::size_t kLargestPalette = 64 * 1024;  // the game reads the first 768 bytes

Recording g_recording;

void say(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", kProgramName, files::shown_text(message).c_str());
}

void say_each_line(const std::string& text) {
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        say(text.substr(start, end - start));
        start = end + 1;
    }
}

int refuse(const std::string& message) {
    say(message);
    return kStatusBadStart;
}

// The recording must not overwrite what the game reads: the replayed script, the password
// file or a data file.
std::string recording_clash(const Options& options, const std::string& data_folder) {
    if (options.record_file.empty()) return std::string();
    std::vector<files::NamedFile> inputs;
    if (!options.replay_file.empty()) inputs.push_back({"--replay", options.replay_file});
    if (!options.password_file.empty())
        inputs.push_back({"--password-file", options.password_file});
    for (const char* name : kDataFileNames)
        inputs.push_back({"the data file", data_folder + "/" + name});
    return files::output_clash(inputs, {{"--record", options.record_file}});
}

// Pictures (rounded up) that cover delay_ms at the machines' frame rate.
int frames_for(int delay_ms) {
    // Adding 999 before the division rounds up: at a rate of 70, 500 ms gives 35999 / 1000 = 35,
    // while 501 ms gives 36069 / 1000 = 36.
    return (delay_ms * hooks::kTicksPerSecond + kMillisecondsPerSecond - 1) /
           kMillisecondsPerSecond;
}

std::string current_folder() {
    std::vector<char> buffer(4096);
    // ERANGE means the path did not fit, so the buffer doubles (4096, then 8192) until it does;
    // any other error falls back to the relative ".".
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return ".";
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

// The game's font, for the overlay's text; none when the file cannot be read.
OverlayFont read_font() {
    OverlayFont font;
    std::string error;
    if (!files::read_whole_file(kFontFile, kFontBytes, &font, &error)) font.clear();
    return font;
}

// The worms' colours in the game's palette (worm n in colour n + 1), for the lobby, which
// shows them before the game has set its palette; grey where the file cannot be read.
std::array<Rgb, kPlayers> read_worm_colours() {
    std::array<Rgb, kPlayers> colours;
    colours.fill({170, 170, 170});
    std::vector<std::uint8_t> palette;
    std::string error;
    if (!files::read_whole_file(kPaletteFile, kLargestPalette, &palette, &error) ||
        palette.size() < kPaletteBytes)
        return colours;
    return worm_colours(palette.data());
}

// Without a game argument, across machines or a replay, the players meet in the lobby.
bool plays_a_party(const Options& options) {
    return !options.has_game_argument && !options.netplay() && options.replay_file.empty();
}

[[noreturn]] void play_a_party(const Options& options, const SessionSettings& session) {
    PartySettings party;
    party.session = session;
    party.record_file = options.record_file;
    party.settings_folder = settings_folder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    party.names = options.names;
    party.first_to = options.first_to;
    party.font = session.match.font;
    party.colours = read_worm_colours();
    play_party(party);
}

// At exit, after the game's report: the final standings, the other machines let finish, and
// the recording completed.
void finish() {
    std::fputs(final_standings().c_str(), stdout);
    const int network_status = finish_network_game();
    std::string error;
    if (!finish_recording(&g_recording, frames_read(), &error)) {
        std::fflush(stdout);
        say(error);
        std::_Exit(kStatusRecordingFailed);
    }
    if (network_status != 0) {
        std::fflush(stdout);
        std::_Exit(network_status);
    }
}

// The game as ever, its own loop to the end: with --classic, and for its usage text.
[[noreturn]] void play_classic(const Options& options) {
    std::vector<const char*> game_argv = {kProgramName};
    if (options.has_game_argument) game_argv.push_back(options.game_argument.c_str());
    game_main(static_cast<int>(game_argv.size()), game_argv.data());
}

// The game driven by the front end, which acts between its steps.
[[noreturn]] void play(const Options& options) {
    play_game(options.has_game_argument ? options.game_argument.c_str() : nullptr);
}

}  // namespace

int run_tarvelix(int argc, const char* const* argv) {
    Options options;
    int status = kStatusBadStart;
    std::string error;
    if (!parse_command_line(argc, argv, &options, &error)) {
        std::fprintf(stderr, "%s: %s\n%s", kProgramName, files::shown_text(error).c_str(), kUsage);
        return kStatusBadStart;
    }
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(kVersionLine, stdout);
        return 0;
    }
    // The game alone, and an argument that only asks the game for its usage text.
    const char* game_arguments[] = {kProgramName, options.game_argument.c_str()};
    const bool usage =
        game::read_arguments(options.has_game_argument ? 2 : 1, game_arguments).usage;
    if (usage && options.netplay()) return refuse("the game's argument must not start with '-'");
    if (options.classic || usage) play_classic(options);
    if (options.has_game_argument) say_each_line(argument_note(options.game_argument));

    const std::string started_in = current_folder();
    std::string data, note;
    if (!find_data_folder(data_places(std::getenv("TARVELIX_DATA"), program_folder(), started_in),
                          user_data_folder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")),
                          &data, &note, &error)) {
        return refuse(error);
    }
    say_each_line(note);
    error = recording_clash(options, data);
    if (!error.empty()) return refuse(error);
    if (options.netplay()) {
        if (!open_network_game(options, data, &options.game_argument, &error, &status)) {
            say(error);
            return status;
        }
        options.has_game_argument = true;
    }
    SessionSettings settings;
    settings.repeat_delay_frames = frames_for(options.repeat_delay_ms);
    settings.repeat_period_frames = options.repeat_period_frames;
    if (!options.replay_file.empty()) {
        runner::KeyScript script;
        if (!runner::load_key_script(options.replay_file, &script, &error)) return refuse(error);
        settings.route = replay_route(script);
    }
    if (!options.record_file.empty() && !plays_a_party(options)) {
        const char* argument = options.has_game_argument ? options.game_argument.c_str() : nullptr;
        if (!open_recording(options.record_file, argument, &g_recording, &error))
            return refuse(error);
        settings.recording = &g_recording;
    }
    // The game opens its data files by fixed names in the current folder.
    if (chdir(data.c_str()) != 0) {
        return refuse(data + ": cannot change into the data folder: " + std::strerror(errno));
    }
    settings.bots = options.bots;
    settings.match.first_to = options.first_to;
    settings.match.font = read_font();
    settings.match.holds = !network_game();
    for (std::size_t worm = 0; worm < options.names.size() && worm < kPlayers; ++worm)
        settings.match.worms[worm].name = options.names[worm];
    hooks::set_vsync(options.vsync);
    hooks::set_screenshot_folder(
        screenshot_folder(started_in, std::getenv("XDG_PICTURES_DIR"), std::getenv("HOME"))
            .c_str());
    if (plays_a_party(options)) play_a_party(options, settings);
    start_session(settings);
    std::atexit(finish);
    play(options);
}

}  // namespace frontend
