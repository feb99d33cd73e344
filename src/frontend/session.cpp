// The running front end (see session.h).
#include "frontend/session.h"

#include <algorithm>
#include <vector>

#include "frontend/controllers.h"
#include "frontend/match_events.h"
#include "frontend/match_overlay.h"
#include "frontend/network_game.h"
#include "frontend/sound.h"
#include "frontend/timeline.h"
#include "game/core.h"
#include "game/keyboard.h"
#include "game/start.h"
#include "game/steering.h"
#include "game/worm.h"
#include "platform/hooks.h"
#include "platform/platform.h"

namespace frontend {
namespace {

constexpr std::uint8_t kEscapeCode = 27;
constexpr std::uint8_t kEscapeScan = 0x01;
constexpr std::uint8_t kPScan = 0x19;  // the P key's place, whatever it gives with Shift
constexpr std::uint8_t kMScan = 0x32;
constexpr std::uint8_t kF9Scan = 0x43;
constexpr std::uint8_t kQuickSaveScan = 0x3F;  // F5
constexpr std::uint8_t kQuickLoadScan = 0x42;  // F8
constexpr std::uint8_t kRewindScan = 0x0E;     // Backspace
// A tick's time rounded up to whole milliseconds, so that each such delay holds a tick.
constexpr unsigned kTickMs = (1000 + hooks::kTicksPerSecond - 1) / hooks::kTicksPerSecond;

// What the players asked of the timeline, done at the next stop before a frame's keys are read.
struct Requests {
    bool save = false;
    bool load = false;
    bool rewind = false;
};

struct Session {
    SessionSettings settings;
    bool plain_keys_set = false;
    long frames = 0;
    bool paused = false;
    bool timeline = false;  // quick save, quick load and rewind offered (not across machines)
    Requests requests;
    bool rewinding = false;
    long rewind_frame = 0;     // the frame a rewind has gone back to
    long earliest_rewind = 0;  // how far it may go
    std::string rewind_error;
    long acted_at = -1;            // the frame stop where the front end last acted before the keys
    bool in_score_wait = false;    // waiting out a score screen a tick at a time
    unsigned score_wait_left = 0;  // the rest of that wait, in milliseconds
    std::string message;           // a passing message, such as a screenshot's name
    int message_ticks = 0;
    std::string status;
    hooks::FrontEnd idle;  // the lobby's, while no game runs
    std::vector<KeyTranslation> translation;
    std::vector<std::uint8_t> plain_keys;  // named plain besides the game's own keys
    bool asking = false;                   // Escape in a party's match: the question is on show
    bool ending = false;                   // the front end ends the match: Escape at the next read
    std::vector<std::uint8_t> bot_keys;
};

Session g_session;

void update_status() {
    std::string text;
    const auto add = [&text](const std::string& part) {
        if (!part.empty()) text += (text.empty() ? "" : " - ") + part;
    };
    add(g_session.settings.route.name);
    if (g_session.rewinding) add("rewinding");
    if (g_session.paused)
        add(any_worm_taken() ? "paused, P or Start resumes" : "paused, P resumes");
    if (muted()) add("muted");
    add(network_status());
    add(g_session.message);
    if (text == g_session.status) return;
    g_session.status = text;
    hooks::show_status(text.c_str());
}

void set_paused(bool paused) {
    g_session.paused = paused;
    hooks::set_held(paused);
    update_status();
}

// A passing message, in the status line and in the picture (a full-screen game shows no
// title).
void show_message(const std::string& message) {
    g_session.message = message;
    g_session.message_ticks = kMessageTicks;
    update_status();
    set_overlay_notice(message);
}

void toggle_mute() {
    set_muted(!muted());
    update_status();
}

// Whether a worm in play steers with this character (worm 4's right key is M). On the title
// screen the game has not loaded its key table yet: the keys it will load count already, so
// that M does not mute there and steer a moment later.
bool steers_a_worm_in_play(std::uint8_t character) {
    const bool loaded = pkey[0].l != 0;
    for (int worm = 0; worm < players_start && worm < kPlayers; ++worm) {
        const std::uint8_t left = loaded ? pkey[worm].l : game::kWormKeys[worm].left;
        const std::uint8_t right = loaded ? pkey[worm].r : game::kWormKeys[worm].right;
        if (left == character || right == character) return true;
    }
    return false;
}

// Whether the key steers a seat of a party (its place is one of the seats' keys).
bool steers_a_seat(std::uint8_t scan) {
    for (const KeyTranslation& key : g_session.translation) {
        if (key.scan == scan) return true;
    }
    return false;
}

// M mutes and unmutes while no worm in play steers with it; F9 always does.
bool is_mute_key(const hooks::Event& event) {
    if (event.scan == kF9Scan) return true;
    if (event.scan != kMScan) return false;
    if (!g_session.translation.empty()) return !steers_a_seat(event.scan);
    return !steers_a_worm_in_play(event.character);
}

std::string file_name_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The steering keys as the game's key table holds them, delivered plain as soon as the game
// has loaded the table, just before its first frame.
void deliver_steering_keys_plain() {
    if (g_session.plain_keys_set || pkey[0].l == 0) return;
    std::vector<std::uint8_t> keys = g_session.plain_keys;
    for (const keytable& pair : pkey) {
        keys.push_back(pair.l);
        keys.push_back(pair.r);
    }
    hooks::deliver_plain(keys.data(), static_cast<int>(keys.size()));
    g_session.plain_keys_set = true;
}

// The characters in the BIOS buffer, from the first slot up to the tail: what the read that
// follows finds (the game never moves the head from the first slot).
std::vector<std::uint8_t> keys_in_buffer() {
    const std::uint8_t* area = platform::bios_data_area();
    const std::uint32_t low = area[platform::kKeyboardTail];
    const std::uint32_t tail = low | area[platform::kKeyboardTail + 1] << 8;
    std::vector<std::uint8_t> keys;
    for (std::uint32_t slot = platform::kKeyboardBuffer;
         slot < tail && slot < platform::kKeyboardBufferEnd; slot += 2) {
        keys.push_back(area[slot]);
    }
    return keys;
}

// Whether the character is a steering key of a worm the computer steers.
bool steers_a_bot_worm(std::uint8_t character) {
    for (const bots::Seat& seat : g_session.settings.bots) {
        if (seat.worm < 1 || seat.worm > kPlayers) continue;
        const keytable& keys = pkey[seat.worm - 1];
        if (keys.l == character || keys.r == character) return true;
    }
    return false;
}

// The computer's worms' keys, typed as a player's are, after them. Across machines keys go
// by the network only, so bots take no part there.
void type_bot_keys() {
    if (g_session.settings.bots.empty() || network_game()) return;
    g_session.bot_keys.clear();
    bots::frame_keys(g_session.settings.bots, &g_session.bot_keys);
    for (const std::uint8_t key : g_session.bot_keys) hooks::type_key(key, 0);
}

// A keyboard read of a frame played again unseen: the keys it read before, recorded again
// (the recording was cut back to the state played from), and the moments followed quietly.
void on_replayed_key_read() {
    const long frame = ++g_session.frames;
    type_replayed_keys(frame, keys_in_buffer());
    if (g_session.settings.recording != nullptr) {
        record_frame(g_session.settings.recording, frame, keys_in_buffer());
    }
    moments_replayed_at_key_read();
}

// A keyboard read of a frame that rollback plays again unseen: its keys were typed by the
// network, and the recording waits for the frame to be confirmed.
void on_network_replayed_key_read() {
    g_session.frames = game::core.frames_read;
    moments_replayed_at_key_read();
}

// At each keyboard read of the game: the pending keys go in now and no more until the frame
// ends, so that the recording holds exactly what the game reads.
void on_key_read() {
    deliver_steering_keys_plain();
    if (replaying_frames()) return on_replayed_key_read();
    if (network_replaying()) return on_network_replayed_key_read();
    hooks::take_input_now();
    const long frame = ++g_session.frames;
    sound_frame();
    if (g_session.settings.route.frame_keys != nullptr) g_session.settings.route.frame_keys(frame);
    if (g_session.ending) hooks::type_key(kEscapeCode, kEscapeScan);
    type_bot_keys();
    if (network_game()) {
        network_key_read(frame);
        update_status();
    }
    // Rollback records a frame's keys once they are confirmed.
    const bool recording = g_session.settings.recording != nullptr && !network_rolls_back();
    if (recording || g_session.timeline) {
        const std::vector<std::uint8_t> keys = keys_in_buffer();
        if (recording) record_frame(g_session.settings.recording, frame, keys);
        if (g_session.timeline) keys_read(frame, keys);
    }
    moments_at_key_read();
}

// F5, F8 and Backspace: asked of the timeline, done at the game's next stop before a frame.
// While paused the hold is let go until then, and the stop holds the game again.
bool is_timeline_key(const hooks::Event& event) {
    if (!g_session.timeline) return false;
    Requests& requests = g_session.requests;
    if (event.scan == kQuickSaveScan) {
        requests.save = requests.save || !event.repeat;
    } else if (event.scan == kQuickLoadScan) {
        requests.load = requests.load || !event.repeat;
    } else if (event.scan == kRewindScan) {
        requests.rewind = true;
    } else {
        return false;
    }
    if (g_session.paused) hooks::set_held(false);
    return true;
}

// The match ends as Escape ends it, by the front end's Escape at the game's next read in a
// party (the program goes on), by the machine's end otherwise.
void end_match() {
    if (!g_session.settings.party) {
        hooks::request_end();
        return;
    }
    g_session.ending = true;
    match_overlay_stop();
    if (g_session.paused) set_paused(false);
}

void answer_leaving(bool leave) {
    g_session.asking = false;
    match_overlay_ask_leave(false);
    set_paused(false);
    if (leave) end_match();
}

bool is_escape(const hooks::Event& event) {
    return event.character == kEscapeCode || event.scan == kEscapeScan;
}

bool is_steering_character(std::uint8_t character) {
    for (const keytable& pair : pkey) {
        if (pair.l == character || pair.r == character) return true;
    }
    return false;
}

// A key of a party's seat goes in as its worm's own character; the game's characters typed
// elsewhere are dropped, so that only the seated keys steer. Controllers hold the game's
// characters themselves, without a place on the keyboard.
bool translate_key(const hooks::Event& event) {
    if (g_session.translation.empty() || event.scan == 0) return true;
    for (const KeyTranslation& key : g_session.translation) {
        if (key.scan == event.scan) {
            hooks::type_key(key.character, event.scan);
            return false;
        }
    }
    return !is_steering_character(event.character);
}

bool on_key(const hooks::Event& event) {
    // Frames played again unseen take only their own keys; a rewind takes none.
    if (replaying_frames() || g_session.rewinding) {
        if (event.character == kEscapeCode || event.scan == kEscapeScan) hooks::request_end();
        if (event.scan == kPScan && !event.repeat) set_paused(!g_session.paused);
        return false;
    }
    if (network_game()) {
        // Across machines every key goes by the network; a pause would stop every machine.
        network_key(event);
        update_status();
        return false;
    }
    if (g_session.asking) {
        if (!event.repeat) answer_leaving(is_escape(event));
        return false;
    }
    if (g_session.ending) return false;
    if (is_escape(event)) {
        if (!g_session.settings.party) {
            hooks::request_end();
            return false;
        }
        // The match is decided: nothing is left to ask about.
        if (match_decided()) {
            end_match();
            return false;
        }
        g_session.asking = true;
        set_paused(true);
        match_overlay_ask_leave(true);
        return false;
    }
    if (event.scan == kPScan) {
        if (!event.repeat) set_paused(!g_session.paused);
        return false;
    }
    if (is_mute_key(event)) {
        if (!event.repeat) toggle_mute();
        return false;
    }
    if (is_timeline_key(event)) return false;
    if (g_session.paused) return false;
    if (match_overlay_key(event.character, event.scan)) return false;
    if (steers_a_bot_worm(event.character)) return false;
    const auto player_key = g_session.settings.route.player_key;
    if (player_key != nullptr && !player_key(event.character, event.scan)) return false;
    return translate_key(event);
}

// Across machines this machine's controllers take its own worms, by their pairs, and give
// their keys to the network like the keyboard; they pause nothing.
void on_controller_event(const hooks::Event& event) {
    const bool across = network_game();
    // A party seats its controllers in the lobby: one plugged in later steers nothing.
    const int worms = across ? network_local_worms() : g_session.settings.party ? 0 : players_start;
    if (controller_event(event, worms) == ControllerRequest::kTogglePause && !across) {
        set_paused(!g_session.paused);
    }
}

bool game_ended() {
    return game::core.screen == game::Screen::kEnded;
}

// A party's game is not running (before the first match, between two): the lobby's events.
bool idle() {
    return g_session.settings.party && game_ended() && !g_session.rewinding;
}

bool on_event(const hooks::Event& event) {
    // A screenshot is confirmed in the title whatever is on show.
    if (idle() && event.kind != hooks::EventKind::kScreenshotSaved) {
        if (g_session.idle.on_event != nullptr) g_session.idle.on_event(event);
        return false;
    }
    switch (event.kind) {
        case hooks::EventKind::kKey:
            return on_key(event);
        case hooks::EventKind::kPauseKey:
            if (!network_game()) set_paused(!g_session.paused);
            break;
        case hooks::EventKind::kFocusLost:
            if (!g_session.paused && !network_game()) set_paused(true);
            break;
        case hooks::EventKind::kScreenshotSaved:
            show_message(event.text[0] != '\0' ? "saved " + file_name_of(event.text)
                                               : "screenshot not saved");
            break;
        case hooks::EventKind::kControllerAdded:
        case hooks::EventKind::kControllerRemoved:
        case hooks::EventKind::kControllerButton:
        case hooks::EventKind::kControllerAxis:
            on_controller_event(event);
            break;
    }
    return false;
}

void count_down_message() {
    if (g_session.message_ticks == 0 || --g_session.message_ticks > 0) return;
    g_session.message.clear();
    update_status();
    set_overlay_notice("");
}

void on_tick() {
    if (idle()) {
        if (g_session.idle.on_tick != nullptr) g_session.idle.on_tick();
        count_down_message();
        return;
    }
    deliver_steering_keys_plain();
    if (g_session.rewinding) return;
    moments_at_tick(match_overlay_holding());
    match_overlay_tick(g_session.paused);
    if (network_game()) {
        network_tick();
        update_status();
    }
    count_down_message();
}

// The session's frame count follows a game put back in time.
void follow_loaded_frames() {
    g_session.frames = game::core.frames_read;
}

void report_timeline(const std::string& done, const std::string& error) {
    show_message(error.empty() ? done : error);
}

void do_quick_save() {
    std::string error;
    quick_save(&error);
    report_timeline("saved frame " + std::to_string(quick_save_frame()) + ", F8 loads", error);
}

// The saved picture is shown paused, so that the players find their worms before going on.
void do_quick_load() {
    std::string error;
    if (quick_load(&error)) set_paused(true);
    report_timeline("loaded frame " + std::to_string(game::next_frame()), error);
}

// Back two frames a tick while Backspace is held (a tap goes back once), down to ten seconds
// back; from where it is let go the game plays on exactly as from that frame before. Each
// step of a rewind goes back once and waits a tick of real time, whose machine time the
// rewind's end puts right again.
void end_rewind() {
    std::string& error = g_session.rewind_error;
    if (error.empty() && game::core.screen != game::Screen::kEnded)
        go_back_to(g_session.rewind_frame, &error);
    go_on_from_here();
    g_session.rewinding = false;
    if (!error.empty()) show_message(error);
    update_status();
}

void rewind_step() {
    g_session.rewind_frame =
        std::max(g_session.earliest_rewind, g_session.rewind_frame - kRewindStepFrames);
    if (!go_back_to(g_session.rewind_frame, &g_session.rewind_error)) end_rewind();
}

void begin_rewind() {
    g_session.earliest_rewind = earliest_rewind_frame(game::next_frame());
    g_session.rewind_frame = game::next_frame();
    g_session.rewind_error.clear();
    g_session.rewinding = true;
    g_session.in_score_wait = false;
    update_status();
    rewind_step();
}

bool has_requests() {
    const Requests& requests = g_session.requests;
    return requests.save || requests.load || requests.rewind;
}

void act_on_requests() {
    const Requests requests = g_session.requests;
    g_session.requests = Requests{};
    if (requests.save) do_quick_save();
    if (requests.load) do_quick_load();
    if (requests.rewind && !requests.load) begin_rewind();
}

// Whether the front end has still to act at the stop the core is at: before a frame's keys
// are read, once, and again for requests made since.
bool stop_wants_acting() {
    return g_session.timeline && !game_ended() && at_frame_stop() &&
           (g_session.acted_at != game::next_frame() || has_requests());
}

// The score screen's second is waited a tick at a time, so that a steering key that ends the
// scoreboard ends the game's wait too and the next round's countdown follows at once. Across
// machines (no holds, no skipping) and for frames played again it is waited whole.
bool score_screen_waits_by_ticks() {
    return game::core.screen == game::Screen::kScoreScreen && g_session.settings.match.holds &&
           !replaying_frames();
}

unsigned score_wait_step_ms() {
    if (!g_session.in_score_wait) {
        g_session.in_score_wait = true;
        g_session.score_wait_left = game::wait_ms();
    }
    return std::min(kTickMs, g_session.score_wait_left);
}

// The game as the front end drives it, one step at a time: at each stop before a frame's keys
// are read, first the timeline's state kept and the players' requests done (a paused game
// held there), then the stop's wait and the core's step; a rewind takes a step a tick.
unsigned program_wait_ms() {
    if (g_session.rewinding) return kTickMs;
    // An ending match passes its waits at once, to the read that takes the Escape.
    if (g_session.ending) return 0;
    if (stop_wants_acting()) return 0;
    if (score_screen_waits_by_ticks()) return score_wait_step_ms();
    return game::wait_ms();
}

// After a step of the score screen's wait: true while the wait goes on.
bool score_wait_goes_on() {
    if (!g_session.in_score_wait) return false;
    if (!score_screen_waits_by_ticks()) {
        g_session.in_score_wait = false;
        return false;
    }
    g_session.score_wait_left -= std::min(kTickMs, g_session.score_wait_left);
    if (g_session.score_wait_left > 0 && !take_score_screen_skip()) return true;
    g_session.in_score_wait = false;
    return false;
}

// A paused game stands still at the stop: a machine whose delay blocks stands still in it, the
// page's machine once the step has returned.
void hold_at_stop() {
    hooks::set_held(true);
    platform::delay(0);
}

void program_step() {
    if (g_session.rewinding) {
        if (hooks::key_held(kRewindScan) && !game_ended()) return rewind_step();
        return end_rewind();
    }
    if (stop_wants_acting()) {
        const bool first = g_session.acted_at != game::next_frame();
        g_session.acted_at = game::next_frame();
        keep_state_at_stop();
        act_on_requests();
        if (g_session.rewinding || game_ended()) return;
        if (g_session.paused) return hold_at_stop();
        // The stop's wait comes after the front end acted there.
        if (first && game::wait_ms() > 0) return;
    }
    if (score_wait_goes_on()) return;
    if (network_stop_wants_playing()) network_stop(g_session.settings.recording);
    game::advance();
}

bool program_ended() {
    return game_ended() && !g_session.rewinding;
}

int program_exit_status() {
    return game::core.exit_status;
}

}  // namespace

void begin_game(const char* argument) {
    if (g_session.settings.party) {
        reset_match_events();
        start_match_overlay(g_session.settings.match);
        start_sound();
    }
    g_session.frames = 0;
    g_session.paused = false;
    g_session.requests = Requests{};
    g_session.asking = g_session.ending = false;
    g_session.plain_keys_set = false;
    hooks::set_held(false);
    game::start_game(argument);
    g_session.acted_at = -1;
    g_session.in_score_wait = false;
    TimelineSettings timeline;
    timeline.recording = g_session.settings.recording;
    timeline.after_load = follow_loaded_frames;
    start_timeline(timeline);
    update_status();
}

unsigned game_wait_ms() {
    return program_wait_ms();
}

void game_step() {
    program_step();
}

bool game_over() {
    return program_ended();
}

bool game_over_asked() {
    return g_session.ending;
}

void plan_match(const MatchSettings& match, Recording* recording,
                const std::vector<KeyTranslation>& keys, const std::vector<std::uint8_t>& plain,
                const std::vector<bots::Seat>& computer_seats) {
    g_session.settings.match = match;
    g_session.settings.bots = computer_seats;
    g_session.settings.match.end_match = end_match;
    g_session.settings.recording = recording;
    g_session.translation = keys;
    g_session.plain_keys = plain;
}

void refresh_status() {
    update_status();
}

void set_idle_front_end(const hooks::FrontEnd& idle) {
    g_session.idle = idle;
}

int drive_game(const char* argument) {
    begin_game(argument);
    while (!program_ended()) {
        if (const unsigned ms = program_wait_ms()) platform::delay(ms);
        program_step();
    }
    return program_exit_status();
}

void play_game(const char* argument) {
    begin_game(argument);
    platform::run_to_exit({program_ended, program_wait_ms, program_step, program_exit_status});
}

void start_session(const SessionSettings& settings) {
    g_session = Session{};
    reset_sound();
    g_session.settings = settings;
    g_session.timeline = !network_game();
    g_session.settings.match.end_match = end_match;
    hooks::FrontEnd front_end;
    front_end.on_event = on_event;
    front_end.on_tick = on_tick;
    hooks::install(front_end);
    hooks::set_key_repeat(settings.repeat_delay_frames, settings.repeat_period_frames);
    game::key_read_observer = on_key_read;
    start_match_overlay(g_session.settings.match);
    start_sound();
    update_status();
}

long frames_read() {
    return g_session.frames;
}

bool paused() {
    return g_session.paused;
}

const std::string& status() {
    return g_session.status;
}

void reset_session() {
    reset_controllers();
    reset_sound();
    reset_match_events();
    reset_match_overlay();
    reset_timeline();
    g_session = Session{};
}

}  // namespace frontend
