// The party (see party.h): the lobby and the standings are the front end's own screens,
// shown while no game runs as a layer over a black picture of the chosen mode; the matches
// are the game's, driven by the session.
#include "frontend/party.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bots/bots.h"
#include "frontend/controllers.h"
#include "frontend/lobby.h"
#include "frontend/lobby_drawing.h"
#include "frontend/program.h"
#include "frontend/recording.h"
#include "frontend/settings_file.h"
#include "frontend/sound.h"
#include "game/steering.h"
#include "platform/hooks.h"
#include "platform/platform.h"

namespace frontend {
namespace {

constexpr std::uint8_t kEscapeCode = 27;
constexpr std::uint8_t kEscapeScan = 0x01;
constexpr std::uint8_t kEnterScan = 0x1C;
constexpr std::uint8_t kSpaceScan = 0x39;
constexpr std::uint8_t kF9Scan = 0x43;
constexpr unsigned kTickMs = (1000 + hooks::kTicksPerSecond - 1) / hooks::kTicksPerSecond;
constexpr std::uint16_t kModeNumbers[kDisplayModes] = {
    platform::kMode640x400, platform::kMode640x480, platform::kMode800x600,
    platform::kMode1024x768};

enum class Stage { kLobby, kMatch, kStandings, kEnded };

// What a key or button on the lobby's or the standings' screen asked for, done at the next
// step (never inside the machine's wait that reported it).
enum class Wish { kNone, kStart, kLobby, kEnd, kMode };

struct Party {
    PartySettings settings;
    Stage stage = Stage::kLobby;
    Wish wish = Wish::kNone;
    Lobby lobby;
    bool keep_settings_file = false;
    hooks::WindowPlacement window;  // as remembered, kept where the machine has no window
    std::array<std::array<bool, 2>, kPlayers> pad_held{};  // per seat, the d-pad's sides
    std::string shown;                                     // what the layer on show was drawn from
    int matches = 0;
    Recording recording;
    bool recording_open = false;
    bool recording_failed = false;
    bool match_open = false;  // a match began and its end has not been written out
};

Party g_party;

std::string label_of(const KeyChoice& key) {
    const std::string label = hooks::key_label(key.character);
    if (!label.empty()) return label;
    if (key.character >= 'a' && key.character <= 'z')
        return std::string(1, static_cast<char>(key.character - 'a' + 'A'));
    return std::string(1, static_cast<char>(key.character));
}

std::vector<std::uint8_t> pair_characters() {
    std::vector<std::uint8_t> characters;
    for (const KeyPairChoice& pair : g_party.lobby.pairs) {
        characters.push_back(pair.left.character);
        characters.push_back(pair.right.character);
    }
    return characters;
}

// The lobby's keys are plain whatever Shift or Caps Lock say, as the game's are.
void name_plain_keys() {
    const std::vector<std::uint8_t> keys = pair_characters();
    hooks::deliver_plain(keys.data(), static_cast<int>(keys.size()));
}

PartyChoices choices_now() {
    PartyChoices choices;
    choices.mode = g_party.lobby.mode;
    choices.first_to = g_party.lobby.first_to;
    choices.names = g_party.lobby.names;
    choices.pairs = g_party.lobby.pairs;
    choices.muted = muted();
    const hooks::WindowPlacement window = hooks::window_placement();
    const hooks::WindowPlacement& kept = window.width > 0 ? window : g_party.window;
    choices.window_width = kept.width;
    choices.window_height = kept.height;
    choices.full_screen = kept.full_screen;
    return choices;
}

void remember_choices() {
    if (g_party.settings.settings_folder.empty() || g_party.keep_settings_file) return;
    std::string error;
    if (!save_settings(g_party.settings.settings_folder, choices_now(), &error)) {
        std::fprintf(stderr, "tarvelix: the lobby's choices are not remembered: %s\n",
                     error.c_str());
        // Said once: the folder stays as it is.
        g_party.keep_settings_file = true;
    }
}

void read_remembered_choices() {
    const LoadedSettings loaded = load_settings(g_party.settings.settings_folder);
    if (!loaded.warning.empty()) std::fprintf(stderr, "tarvelix: %s\n", loaded.warning.c_str());
    g_party.keep_settings_file = loaded.keep_file;
    Lobby& lobby = g_party.lobby;
    lobby.mode = loaded.choices.mode;
    lobby.first_to = loaded.choices.first_to;
    lobby.names = loaded.choices.names;
    lobby.pairs = loaded.choices.pairs;
    set_muted(loaded.choices.muted);
    refresh_status();
    g_party.window = {loaded.choices.window_width, loaded.choices.window_height,
                      loaded.choices.full_screen};
    hooks::set_window_placement(g_party.window);
}

// The layer as drawn from text: drawn and shown again only when it changes.
void show_layer(const std::string& drawn_from, const std::vector<std::uint8_t>& pixels,
                const hooks::OverlayArea& area) {
    g_party.shown = drawn_from;
    hooks::show_overlay(pixels.data(), area.width, area.height);
}

std::string area_text(const hooks::OverlayArea& area) {
    return std::to_string(area.width) + "x" + std::to_string(area.height) + "+" +
           std::to_string(area.picture_x) + "+" + std::to_string(area.picture_y);
}

LobbyScene lobby_scene() {
    LobbyScene scene;
    scene.lobby = g_party.lobby;
    scene.colours = g_party.settings.colours;
    for (int pair = 0; pair < kPlayers; ++pair) {
        const KeyPairChoice& keys = g_party.lobby.pairs[pair];
        scene.labels[pair] = {label_of(keys.left), label_of(keys.right)};
        scene.held[pair] = {hooks::key_held(keys.left.scan), hooks::key_held(keys.right.scan)};
    }
    scene.controller_held = g_party.pad_held;
    return scene;
}

// Everything the lobby's picture shows, as text, so that it is drawn only when it changes.
std::string lobby_text(const LobbyScene& scene, const hooks::OverlayArea& area) {
    const Lobby& lobby = scene.lobby;
    std::string text = area_text(area) + "|" + std::to_string(lobby.mode) + "|" +
                       std::to_string(lobby.first_to) + "|" + std::to_string(lobby.chosen) + "|" +
                       std::to_string(static_cast<int>(lobby.task)) + "|" + lobby.message;
    for (int seat = 0; seat < kPlayers; ++seat) {
        const LobbySeat& taken = lobby.seats[seat];
        text += "|" + std::to_string(static_cast<int>(taken.kind)) + "," +
                std::to_string(taken.pair) + "," + std::to_string(taken.controller) + "," +
                std::to_string(taken.level) + "," + lobby.names[seat] + "," +
                scene.labels[seat][0] + scene.labels[seat][1] +
                std::to_string(scene.held[seat][0]) + std::to_string(scene.held[seat][1]) +
                std::to_string(scene.controller_held[seat][0]) +
                std::to_string(scene.controller_held[seat][1]);
    }
    return text;
}

void draw_lobby_now() {
    const hooks::OverlayArea area = hooks::overlay_area();
    const LobbyScene scene = lobby_scene();
    const std::string text = lobby_text(scene, area);
    if (text == g_party.shown) return;
    show_layer(text, draw_lobby(scene, area, g_party.settings.font), area);
}

// A black picture of the lobby's mode, for the layer to lie over.
void set_lobby_mode() {
    platform::vbe_set_mode(kModeNumbers[g_party.lobby.mode]);
    platform::frame_complete();
    g_party.shown.clear();
}

void show_lobby() {
    g_party.stage = Stage::kLobby;
    g_party.wish = Wish::kNone;
    g_party.pad_held = {};
    set_lobby_mode();
    name_plain_keys();
    draw_lobby_now();
}

// The standings of the match just played, with the choice that follows, over a black
// picture of the match's mode.
void show_standings() {
    g_party.stage = Stage::kStandings;
    g_party.wish = Wish::kNone;
    set_lobby_mode();
    OverlayScene scene = standings_scene();
    const hooks::OverlayArea area = hooks::overlay_area();
    scene.picture_width = area.picture_width;
    scene.picture_height = area.picture_height;
    std::vector<std::uint8_t> pixels = draw_overlay(scene, area, g_party.settings.font);
    draw_bottom_line(&pixels, area, g_party.settings.font, "ENTER: AGAIN   ESCAPE: LOBBY");
    show_layer("standings", pixels, area);
}

MatchSettings match_settings() {
    MatchSettings match = g_party.settings.session.match;
    match.first_to = g_party.lobby.first_to;
    match.font = g_party.settings.font;
    for (int seat = 0; seat < seated_worms(g_party.lobby); ++seat) {
        const LobbySeat& taken = g_party.lobby.seats[seat];
        WormLabels& labels = match.worms[seat];
        labels.name = seat_name(g_party.lobby, seat);
        if (taken.kind == SeatKind::kKeys) {
            labels.left = label_of(g_party.lobby.pairs[taken.pair].left);
            labels.right = label_of(g_party.lobby.pairs[taken.pair].right);
        }
    }
    return match;
}

// Each seat's keys go in as its worm's own: the game's table gives seat n worm n's keys.
std::vector<KeyTranslation> seat_keys() {
    std::vector<KeyTranslation> keys;
    for (int seat = 0; seat < seated_worms(g_party.lobby); ++seat) {
        const LobbySeat& taken = g_party.lobby.seats[seat];
        if (taken.kind != SeatKind::kKeys) continue;
        const KeyPairChoice& pair = g_party.lobby.pairs[taken.pair];
        keys.push_back({pair.left.scan, game::kWormKeys[seat].left});
        keys.push_back({pair.right.scan, game::kWormKeys[seat].right});
    }
    return keys;
}

void seat_controllers() {
    for (int seat = 0; seat < seated_worms(g_party.lobby); ++seat) {
        const LobbySeat& taken = g_party.lobby.seats[seat];
        if (taken.kind == SeatKind::kController) seat_controller(taken.controller, seat);
    }
}

// The seats given to the computer, as the worms it steers: seat n is worm n + 1, and the
// lobby's levels run from easy up as the bots' do.
std::vector<bots::Seat> computer_seats() {
    std::vector<bots::Seat> seats;
    for (int seat = 0; seat < kPlayers; ++seat) {
        const LobbySeat& taken = g_party.lobby.seats[seat];
        if (taken.kind != SeatKind::kComputer) continue;
        seats.push_back({seat + 1, static_cast<bots::Level>(taken.level)});
    }
    return seats;
}

bool open_match_recording(const std::string& argument) {
    g_party.recording_open = false;
    if (g_party.settings.record_file.empty()) return true;
    const std::string path = party_recording_path(g_party.settings.record_file, g_party.matches);
    std::string error;
    g_party.recording = Recording{};
    if (!open_recording(path, argument.c_str(), &g_party.recording, &error)) {
        std::fprintf(stderr, "tarvelix: %s\n", error.c_str());
        g_party.recording_failed = true;
        return false;
    }
    g_party.recording_open = true;
    return true;
}

void begin_match() {
    ++g_party.matches;
    remember_choices();
    const std::string argument = game_argument(g_party.lobby);
    open_match_recording(argument);
    hooks::show_overlay(nullptr, 0, 0);
    g_party.shown.clear();
    seat_controllers();
    plan_match(match_settings(), g_party.recording_open ? &g_party.recording : nullptr, seat_keys(),
               pair_characters(), computer_seats());
    g_party.stage = Stage::kMatch;
    g_party.match_open = true;
    begin_game(argument.c_str());
}

// After the game's report: the standings and the recording completed.
void write_out_match() {
    if (!g_party.match_open) return;
    g_party.match_open = false;
    std::fputs(final_standings().c_str(), stdout);
    std::fflush(stdout);
    if (!g_party.recording_open) return;
    g_party.recording_open = false;
    std::string error;
    if (!finish_recording(&g_party.recording, frames_read(), &error)) {
        std::fprintf(stderr, "tarvelix: %s\n", error.c_str());
        g_party.recording_failed = true;
    }
}

void end_party() {
    write_out_match();
    remember_choices();
    g_party.stage = Stage::kEnded;
}

// The machine asked for the end (the window closed, a signal): while no game runs, its
// Escape stands alone in the buffer, where the lobby never lets a key in.
bool machine_ends() {
    const std::uint8_t* area = platform::bios_data_area();
    const unsigned head = area[platform::kKeyboardHead] | area[platform::kKeyboardHead + 1] << 8;
    const unsigned tail = area[platform::kKeyboardTail] | area[platform::kKeyboardTail + 1] << 8;
    return tail != head && head >= platform::kKeyboardBuffer &&
           head < platform::kKeyboardBufferEnd && area[head] == kEscapeCode;
}

void on_lobby_key(const hooks::Event& event) {
    if (event.scan == kF9Scan) {
        if (!event.repeat) set_muted(!muted());
        refresh_status();
        return;
    }
    const LobbyRequest request =
        lobby_key(&g_party.lobby, {event.character, event.scan, event.repeat});
    switch (request) {
        case LobbyRequest::kStart:
            g_party.wish = Wish::kStart;
            break;
        case LobbyRequest::kEnd:
            g_party.wish = Wish::kEnd;
            break;
        case LobbyRequest::kModeChanged:
            g_party.wish = Wish::kMode;
            break;
        case LobbyRequest::kNone:
            break;
    }
    // New keys repeat and are plain like the others.
    name_plain_keys();
}

void on_standings_key(const hooks::Event& event) {
    if (event.repeat) return;
    if (event.scan == kEnterScan || event.scan == kSpaceScan) g_party.wish = Wish::kStart;
    if (event.scan == kEscapeScan) g_party.wish = Wish::kLobby;
}

int seat_of_controller(int controller) {
    for (int seat = 0; seat < kPlayers; ++seat) {
        const LobbySeat& taken = g_party.lobby.seats[seat];
        if (taken.kind == SeatKind::kController && taken.controller == controller) return seat;
    }
    return -1;
}

void on_pad_button(const hooks::Event& event) {
    const bool start = event.button == hooks::Button::kStart;
    const int seat = seat_of_controller(event.controller);
    const bool side =
        event.button == hooks::Button::kDpadLeft || event.button == hooks::Button::kDpadRight;
    // The d-pad shows what is held, and seats nobody.
    if (side) {
        if (seat >= 0)
            g_party.pad_held[seat][event.button == hooks::Button::kDpadRight] = event.down;
        return;
    }
    if (!event.down) return;
    if (g_party.stage == Stage::kStandings) {
        if (start || event.button == hooks::Button::kA) g_party.wish = Wish::kStart;
        if (event.button == hooks::Button::kB) g_party.wish = Wish::kLobby;
        return;
    }
    if (lobby_controller_button(&g_party.lobby, event.controller, start) == LobbyRequest::kStart)
        g_party.wish = Wish::kStart;
}

void on_idle_event(const hooks::Event& event) {
    switch (event.kind) {
        case hooks::EventKind::kKey:
            if (g_party.stage == Stage::kLobby) on_lobby_key(event);
            if (g_party.stage == Stage::kStandings) on_standings_key(event);
            break;
        case hooks::EventKind::kControllerButton:
            on_pad_button(event);
            break;
        case hooks::EventKind::kControllerRemoved:
            if (g_party.stage == Stage::kLobby)
                lobby_controller_removed(&g_party.lobby, event.controller);
            break;
        default:
            break;
    }
}

void on_idle_tick() {
    if (g_party.stage != Stage::kLobby) return;
    join_held_pairs(&g_party.lobby, hooks::key_held);
    draw_lobby_now();
}

bool party_ended() {
    return g_party.stage == Stage::kEnded;
}

unsigned party_wait_ms() {
    return g_party.stage == Stage::kMatch ? game_wait_ms() : kTickMs;
}

void after_match_step() {
    if (!game_over()) return;
    const bool asked = game_over_asked();
    write_out_match();
    if (!asked) {
        end_party();
        return;
    }
    show_standings();
}

void party_step() {
    if (g_party.stage == Stage::kMatch) {
        game_step();
        after_match_step();
        return;
    }
    if (machine_ends()) return end_party();
    const Wish wish = g_party.wish;
    g_party.wish = Wish::kNone;
    switch (wish) {
        case Wish::kStart:
            begin_match();
            break;
        case Wish::kLobby:
            show_lobby();
            break;
        case Wish::kEnd:
            end_party();
            break;
        case Wish::kMode:
            set_lobby_mode();
            draw_lobby_now();
            break;
        case Wish::kNone:
            if (g_party.stage == Stage::kLobby) draw_lobby_now();
            break;
    }
}

int party_exit_status() {
    return g_party.recording_failed ? kStatusRecordingFailed : 0;
}

// An end the party did not see coming (the process ends from elsewhere): the open match's
// standings and recording are still written out.
void finish_at_exit() {
    write_out_match();
}

void apply_command_line() {
    for (std::size_t seat = 0; seat < g_party.settings.names.size() && seat < kPlayers; ++seat)
        g_party.lobby.names[seat] = g_party.settings.names[seat];
    if (g_party.settings.first_to > 0) g_party.lobby.first_to = g_party.settings.first_to;
    g_party.lobby.computers_offered = true;
}

}  // namespace

std::string party_recording_path(const std::string& record_file, int match) {
    if (match <= 1) return record_file;
    const std::size_t slash = record_file.rfind('/');
    const std::size_t dot = record_file.rfind('.');
    const bool has_extension =
        dot != std::string::npos && dot > 0 && (slash == std::string::npos || dot > slash + 1);
    const std::size_t at = has_extension ? dot : record_file.size();
    return record_file.substr(0, at) + "-" + std::to_string(match) + record_file.substr(at);
}

void play_party(const PartySettings& settings) {
    g_party = Party{};
    g_party.settings = settings;
    SessionSettings session = settings.session;
    session.party = true;
    session.match.font = settings.font;
    start_session(session);
    // The lobby and the standings follow a match in its window.
    hooks::keep_window(true);
    hooks::FrontEnd idle;
    idle.on_event = [](const hooks::Event& event) {
        on_idle_event(event);
        return false;
    };
    idle.on_tick = on_idle_tick;
    set_idle_front_end(idle);
    read_remembered_choices();
    apply_command_line();
    std::atexit(finish_at_exit);
    show_lobby();
    platform::run_to_exit({party_ended, party_wait_ms, party_step, party_exit_status});
}

}  // namespace frontend
