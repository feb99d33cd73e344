// The window across machines (see network_game.h). The keys the window gives between two
// keyboard reads are gathered here instead of the BIOS buffer; at the read they travel as
// this machine's keys for the frame input_delay later, and the machine types the merged keys
// of the frame, exactly as every other machine does.
#include "frontend/network_game.h"

#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "files/shown_text.h"
#include "frontend/match_events.h"
#include "game/core.h"
#include "game/start.h"
#include "game/steering.h"
#include "netplay/digests.h"
#include "netplay/frame_driver.h"
#include "netplay/headless_netplay.h"
#include "netplay/key_history.h"
#include "netplay/lockstep.h"
#include "netplay/password.h"
#include "netplay/relay_transport.h"
#include "netplay/session.h"

namespace frontend {
namespace {

constexpr const char* kProgramName = "tarvelix";
constexpr std::uint8_t kEscapeCode = 27;
constexpr std::uint8_t kEscapeScan = 0x01;
constexpr std::uint8_t kEnterCode = 13;
constexpr int kWaitStepMs = 10;          // the window stays served while a frame is awaited
constexpr int kCatchUpMs = 3000;         // the host waits this long at exit for joiners to finish
constexpr std::size_t kMaxPending = 64;  // keys kept between two reads; a worm uses one
constexpr int kNoticeTicks = 3 * hooks::kTicksPerSecond;  // how long a notice stays shown

struct NetworkGame {
    std::unique_ptr<netplay::RelayTransport> transport;  // through a relay; outlives the session
    std::unique_ptr<netplay::Session> session;
    netplay::GameStart game;
    bool started = false;  // the host's lobby is over (joiners start so)
    bool held_in_lobby = false;
    std::vector<int> local_worms;       // this machine's worms, in order: pair i steers the i-th
    std::vector<std::uint8_t> pending;  // this machine's worm keys since the last read
    bool escape = false;                // Escape pressed since the last read
    std::unique_ptr<netplay::FrameDriver> driver;  // once the game has begun
    int max_rollback = 0;                          // 0: lockstep
    long played_through = 0;                       // rollback: the last frame played at a stop
    bool at_stop = false;                          // rollback: the driver plays at a stop now
    // Rollback: the moments as they were at each kept stop, the keys typed in each frame not
    // yet recorded, and where the recording is written (null: none).
    std::vector<MomentsRecord> kept_moments;
    std::map<long, std::vector<std::uint8_t>> typed_keys;
    std::map<long, std::vector<Moment>> frame_moments;  // found at frames not yet confirmed
    Recording* recording = nullptr;
    std::string game_argument;
    std::string lobby_seen;  // the lobby as last told on standard error
    std::string status;
    int notice_ticks = 0;  // a notice's time left in the window, in ticks
};

NetworkGame g_net;

void say(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", kProgramName, files::shown_text(message).c_str());
    std::fflush(stderr);
}

std::string machines_text(const std::vector<netplay::MachineEntry>& machines) {
    std::string text;
    for (const auto& entry : machines) {
        text += (text.empty() ? "" : "; ") + netplay::describe_machine(entry);
    }
    return text;
}

// A message on standard error that the window shows for a while too.
void tell(const std::string& notice) {
    say(notice);
    g_net.status = notice;
    g_net.notice_ticks = kNoticeTicks;
}

void tell_notices() {
    for (const auto& notice : g_net.session->take_notices()) tell(notice);
}

std::uint8_t local_worm_mask() {
    std::uint8_t mask = 0;
    for (const int worm : g_net.local_worms) mask |= static_cast<std::uint8_t>(1u << worm);
    return mask;
}

void type_frame_keys(const std::vector<std::uint8_t>& keys) {
    g_net.typed_keys[game::next_frame()] = keys;
    for (const std::uint8_t key : keys) hooks::type_key(key, key == kEscapeCode ? kEscapeScan : 0);
}

// Every frame before `frame` is confirmed: their keys go to the recording and their moments
// are heard, once each.
void confirm_before(long frame) {
    auto& typed = g_net.typed_keys;
    while (!typed.empty() && typed.begin()->first < frame) {
        if (g_net.recording != nullptr) {
            record_frame(g_net.recording, typed.begin()->first, typed.begin()->second);
        }
        typed.erase(typed.begin());
    }
    auto& moments = g_net.frame_moments;
    while (!moments.empty() && moments.begin()->first < frame) {
        tell_moments(moments.begin()->second);
        moments.erase(moments.begin());
    }
}

// At each stop kept, played again or not, the read before it was the last frame's: the
// moments it found are that frame's (a frame played again finds its own anew).
void keep_moments_at_stop(int slot) {
    const long read = game::next_frame() - 1;
    if (read >= 1) g_net.frame_moments[read] = take_held_moments();
    g_net.kept_moments[static_cast<std::size_t>(slot)] = moments_record();
}

// Frames played again are typed by the driver; the moments go back with the state loaded,
// and the recording holds a frame's keys once every frame up to it is confirmed.
void add_rollback_hooks(netplay::DriverHooks* hooks) {
    g_net.kept_moments.assign(static_cast<std::size_t>(g_net.max_rollback + 2), MomentsRecord());
    hooks->type_keys = type_frame_keys;
    hooks->kept_stop = keep_moments_at_stop;
    hooks->loaded_stop = [](int slot) {
        restore_moments(g_net.kept_moments[static_cast<std::size_t>(slot)]);
    };
    hooks->final_stop = [](int, long frame) { confirm_before(frame); };
    hold_moments_of_reads(true);
}

// The window is served while a frame is awaited, and names whom it waits for after a while.
std::unique_ptr<netplay::FrameDriver> make_driver() {
    netplay::DriverHooks hooks;
    hooks.say = tell;
    hooks.while_waiting = [] { hooks::take_input_now(); };
    hooks.waiting_long = [](long, const std::string& waiting_for) {
        g_net.status = "waiting for " + waiting_for;
        hooks::show_status(g_net.status.c_str());
    };
    hooks.wait_over = [] { g_net.status.clear(); };
    hooks.wait_step_ms = kWaitStepMs;
    if (g_net.max_rollback > 0) add_rollback_hooks(&hooks);
    return std::make_unique<netplay::FrameDriver>(
        g_net.session.get(), g_net.game, local_worm_mask(), hooks, g_net.game_argument,
        "tarvelix-mismatch-" + std::to_string(g_net.game.you + 1) + ".keys", g_net.max_rollback);
}

std::string game_argument_for(int mode, int players) {
    return std::string(1, static_cast<char>('0' + mode)) +
           std::string(1, static_cast<char>('0' + players));
}

void set_local_worms(std::uint8_t worms) {
    g_net.local_worms.clear();
    for (int worm = 0; worm < netplay::kMaxWorms; ++worm) {
        if ((worms >> worm & 1) != 0) g_net.local_worms.push_back(worm);
    }
}

void take_start(const netplay::GameStart& start) {
    g_net.game = start;
    g_net.started = true;
    for (const auto& entry : start.machines) {
        if (entry.machine == start.you) set_local_worms(entry.worms);
    }
    g_net.game_argument = game_argument_for(start.mode, start.players);
    say("the game begins: " + machines_text(start.machines) + "; input delay " +
        std::to_string(start.input_delay) + " frames");
    // The keys of the title screen's frame never travel: the game drops them everywhere.
    g_net.driver = make_driver();
    g_net.driver->title_screen();
}

bool open_host(const Options& options, const netplay::Password& password,
               const std::string& data_folder, std::string* error) {
    std::vector<const char*> game_argv = {kProgramName};
    if (options.has_game_argument) game_argv.push_back(options.game_argument.c_str());
    const auto arguments =
        game::read_arguments(static_cast<int>(game_argv.size()), game_argv.data());
    netplay::HostSettings settings;
    settings.port = static_cast<std::uint16_t>(options.port);
    settings.mode = arguments.mode;
    settings.players = arguments.players;
    settings.worms = options.worms;
    if (options.worms == 0) {
        const int local = options.local_players >= 0 ? options.local_players : 1;
        if (local > arguments.players) {
            *error = "--local-players asks for more worms than are in play";
            return false;
        }
        settings.worms = static_cast<std::uint8_t>((1u << local) - 1);
    } else if (options.worms >> arguments.players != 0) {
        *error = "--worms names a worm that is not in play";
        return false;
    }
    settings.input_delay = options.input_delay;
    settings.rollback = !options.lockstep;
    settings.password = password;
    settings.data_digest = netplay::data_files_digest(data_folder);
    g_net.session = netplay::open_host_session(settings, options, &g_net.transport, error);
    if (!g_net.session) return false;
    // Known before the start, so that controllers plugged in during the lobby get worms.
    set_local_worms(settings.worms);
    g_net.game_argument = game_argument_for(settings.mode, settings.players);
    if (g_net.transport) {
        std::printf("room %s\n", g_net.transport->code().c_str());
        std::fflush(stdout);
        say("hosting room " + g_net.transport->code() + " at the relay " + options.relay +
            "; Enter in the window starts the game");
    } else {
        say("hosting on UDP port " + std::to_string(g_net.session->port()) +
            "; Enter in the window starts the game");
    }
    return true;
}

bool open_joiner(const Options& options, const netplay::Password& password,
                 const std::string& data_folder, std::string* error) {
    netplay::JoinSettings settings;
    settings.host = options.address;
    settings.port = static_cast<std::uint16_t>(options.port);
    settings.role = options.watch ? netplay::Role::kWatcher : netplay::Role::kPlayer;
    settings.worms = options.worms;
    settings.local_players = options.local_players >= 0 ? options.local_players : 1;
    settings.password = password;
    settings.data_digest = netplay::data_files_digest(data_folder);
    g_net.session = netplay::open_join_session(settings, options, &g_net.transport, error);
    if (!g_net.session) return false;
    if (g_net.transport) {
        say("joined room " + g_net.transport->code() + " at the relay " + options.relay +
            "; waiting for the host to start it");
    } else {
        say("joined the game at " + options.address + ":" + std::to_string(options.port) +
            "; waiting for the host to start it");
    }
    netplay::GameStart start;
    if (!g_net.session->wait_for_start(&start, -1, error)) return false;
    if (start.first_frame > 0) {
        // The window opens its game from the start only; the headless runner loads states.
        *error =
            "the game has begun: the window cannot follow it from the host's state yet "
            "(tarvelix-headless --watch and --join can)";
        return false;
    }
    take_start(start);
    return true;
}

void start_from_lobby() {
    take_start(g_net.session->start());
    g_net.status.clear();
    hooks::set_held(false);
}

void show_lobby() {
    tell_notices();
    const std::string machines = machines_text(g_net.session->lobby());
    if (machines != g_net.lobby_seen) {
        g_net.lobby_seen = machines;
        say("lobby: " + machines);
    }
    const std::string place = g_net.transport
                                  ? "room " + g_net.transport->code()
                                  : "lobby on port " + std::to_string(g_net.session->port());
    g_net.status = place + ": " + machines + " - Enter starts";
}

// The key of this machine's worm that the pressed key stands for, 0 when none: the i-th
// pair's keys steer the i-th worm of this machine.
std::uint8_t worm_key_for(std::uint8_t character) {
    for (std::size_t pair = 0; pair < g_net.local_worms.size(); ++pair) {
        const keytable& own = pkey[g_net.local_worms[pair]];
        if (character == pkey[pair].l) return own.l;
        if (character == pkey[pair].r) return own.r;
    }
    return 0;
}

}  // namespace

bool open_network_game(const Options& options, const std::string& data_folder,
                       std::string* game_argument, std::string* error, int* status) {
    netplay::Password password;
    *status = 2;
    if (!options.password_file.empty() &&
        !netplay::read_password_file(options.password_file, &password, error)) {
        return false;
    }
    if (!options.lockstep) {
        g_net.max_rollback =
            options.max_rollback > 0 ? options.max_rollback : netplay::kDefaultMaxRollback;
    }
    const bool opened = options.host ? open_host(options, password, data_folder, error)
                                     : open_joiner(options, password, data_folder, error);
    if (!opened) {
        if (!options.host) *status = netplay::kStatusNetplayEnded;
        g_net.session.reset();
        g_net.transport.reset();
        return false;
    }
    *game_argument = g_net.game_argument;
    return true;
}

bool network_game() {
    return g_net.session != nullptr;
}

const std::string& network_status() {
    return g_net.status;
}

void network_key(const hooks::Event& event) {
    if (event.character == kEscapeCode || event.scan == kEscapeScan) {
        // The lobby has no game to end for others: the host just goes.
        if (!g_net.started) hooks::request_end();
        g_net.escape = true;
        return;
    }
    if (!g_net.started) {
        if (event.character == kEnterCode && !event.repeat) start_from_lobby();
        return;
    }
    const std::uint8_t key = worm_key_for(event.character);
    if (key != 0 && g_net.pending.size() < kMaxPending) g_net.pending.push_back(key);
}

void network_tick() {
    if (!network_game()) return;
    if (g_net.started) {
        if (g_net.notice_ticks > 0 && --g_net.notice_ticks == 0) g_net.status.clear();
        return;
    }
    if (!g_net.held_in_lobby) {
        g_net.held_in_lobby = true;
        hooks::set_held(true);
    }
    show_lobby();
}

namespace {

// This machine's keys since the last frame go out, and the driver gives the frame's keys.
void play_frame(long frame, std::vector<std::uint8_t>* keys) {
    bool escape_key = false;  // never among the gathered keys: Escape is noted apart
    const netplay::FrameInput input = netplay::travelling_keys(
        g_net.pending.data(), g_net.pending.size(), local_worm_mask(), &escape_key);
    g_net.pending.clear();
    const bool escape = g_net.escape;
    g_net.escape = false;
    g_net.driver->play(frame, input, escape, keys);
}

}  // namespace

void network_key_read(long frame) {
    // Before the lobby is over only the host's own end (Escape there) reads the keyboard.
    if (!g_net.started || network_rolls_back()) return;
    const bool had_left = g_net.driver->left();
    std::vector<std::uint8_t> keys;
    play_frame(frame, &keys);
    for (const std::uint8_t key : keys) hooks::type_key(key, key == kEscapeCode ? kEscapeScan : 0);
    if (had_left || g_net.driver->left()) return;
    const double pacing_ms = g_net.session->pacing_delay_ms();
    if (pacing_ms > 0) usleep(static_cast<useconds_t>(pacing_ms * 1000));
}

bool network_rolls_back() {
    return network_game() && g_net.max_rollback > 0;
}

bool network_stop_wants_playing() {
    return network_rolls_back() && g_net.started && !g_net.at_stop &&
           game::core.screen == game::Screen::kPlay && game::next_frame() > g_net.played_through;
}

void network_stop(Recording* recording) {
    g_net.recording = recording;
    hooks::take_input_now();
    const long frame = game::next_frame();
    g_net.at_stop = true;
    std::vector<std::uint8_t> keys;
    play_frame(frame, &keys);
    g_net.at_stop = false;
    g_net.played_through = frame;
    type_frame_keys(keys);
}

bool network_replaying() {
    return g_net.at_stop;
}

int network_local_worms() {
    return static_cast<int>(g_net.local_worms.size());
}

int finish_network_game() {
    if (!network_game()) return 0;
    netplay::Session& session = *g_net.session;
    // Before the lobby ended there is no game to finish.
    const int status = g_net.driver ? g_net.driver->finish(kCatchUpMs) : 0;
    if (!g_net.driver) {
        session.finish(kCatchUpMs);
        for (const auto& notice : session.take_notices()) say(notice);
    }
    const netplay::WaitCounts waits = g_net.driver ? g_net.driver->waits() : session.waits();
    say("netplay: machine " + std::to_string(g_net.game.you + 1) + ", input delay " +
        std::to_string(g_net.game.input_delay) + " frames; " + std::to_string(waits.waited) +
        " of " + std::to_string(waits.frames) + " frames waited");
    if (g_net.driver && g_net.driver->rollback()) say(g_net.driver->rollback_line());
    if (g_net.driver && g_net.driver->rollback()) hold_moments_of_reads(false);
    g_net.driver.reset();
    g_net.session.reset();
    g_net.transport.reset();
    return status;
}

}  // namespace frontend
