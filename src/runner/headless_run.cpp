// Wiring the game to the headless machine: the runner drives the core stop by stop. Frame 0
// is the title screen; frame n >= 1 is the core's n-th key read. At the stop before a frame's
// keys are read the runner saves the states asked for, the frame's shots (its last picture,
// which the core has presented) and its trace rows, then types the frame's keys; pictures
// asked for by number are saved as they are presented.
#include "runner/headless_run.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "bots/bots.h"
#include "files/outputs.h"
#include "files/shown_text.h"
#include "files/whole_files.h"
#include "game/core.h"
#include "game/save_state.h"
#include "game/start.h"
#include "platform/platform.h"
#include "runner/key_script.h"
#include "runner/options.h"
#include "runner/shots.h"
#include "runner/trace.h"
#include "tarvelix/headless.h"
#include "tarvelix/tarvelix.h"

namespace runner {
namespace {

constexpr std::uint8_t kEscapeCode = 27;
constexpr std::uint8_t kEscapeScan = 1;
constexpr const char* kProgramName = "tarvelix-headless";

struct Run {
    KeyScript keys;
    TraceFile trace;
    std::vector<ShotRequest> shots;                // by frame
    std::size_t next_shot = 0;                     // the first shot not yet written
    std::vector<PictureRequest> picture_requests;  // by number
    std::size_t next_picture = 0;                  // the first picture request not yet written
    std::vector<StateRequest> states;              // by frame
    std::size_t next_state = 0;                    // the first state not yet written
    long end_frame = 1;                            // Escape alone is typed during this frame
    FrontEnd front_end;
    std::vector<std::uint8_t> typed;  // the keys the front end types in a frame
    std::string front_end_rows;       // the trace's rows the front end gave
    std::vector<bots::Seat> bots;     // the worms the computer steers
    std::vector<std::uint8_t> bot_keys;
    std::string failure;  // an output that could not be written; empty: none
};

Run g_run;

template <typename Request>
void sort_by(std::vector<Request>* requests, long Request::*number) {
    std::stable_sort(
        requests->begin(), requests->end(),
        [number](const Request& a, const Request& b) { return a.*number < b.*number; });
}

// The first failure ends the run; later ones are not reported.
void fail(const std::string& message) {
    if (g_run.failure.empty()) g_run.failure = message;
}

void write_shots(long frame) {
    Screen screen;
    bool captured = false;
    for (; g_run.next_shot < g_run.shots.size() && g_run.shots[g_run.next_shot].frame == frame;
         ++g_run.next_shot) {
        const ShotRequest& shot = g_run.shots[g_run.next_shot];
        if (!captured) capture_screen(tarvelix::Vesa.xsize, tarvelix::Vesa.ysize, &screen);
        captured = true;
        std::string error;
        if (!write_screen(screen, shot.file, &error)) return fail(error);
    }
}

void write_states(long frame) {
    std::vector<std::uint8_t> bytes;
    for (; g_run.next_state < g_run.states.size() && g_run.states[g_run.next_state].frame == frame;
         ++g_run.next_state) {
        const StateRequest& state = g_run.states[g_run.next_state];
        std::string error;
        if (bytes.empty() && !game::save_state(&bytes, &error)) return fail(error);
        if (!files::write_file_atomically(state.file, bytes, &error))
            return fail("cannot write the state: " + error);
    }
}

// Saves the picture just presented, number `number`, for each request of it.
void write_pictures(long number) {
    if (g_run.next_picture >= g_run.picture_requests.size() ||
        g_run.picture_requests[g_run.next_picture].number != number) {
        return;
    }
    Screen screen;
    capture_screen(tarvelix::Vesa.xsize, tarvelix::Vesa.ysize, &screen);
    while (g_run.next_picture < g_run.picture_requests.size() &&
           g_run.picture_requests[g_run.next_picture].number == number) {
        std::string error;
        const std::string& file = g_run.picture_requests[g_run.next_picture].file;
        ++g_run.next_picture;
        if (!write_screen(screen, file, &error)) fail(error);
    }
}

// The computer's worms' keys, after the script's, as a player's would follow them.
void type_bot_keys() {
    if (g_run.bots.empty() || game::core.screen != game::Screen::kPlay) return;
    g_run.bot_keys.clear();
    bots::frame_keys(g_run.bots, &g_run.bot_keys);
    for (const std::uint8_t code : g_run.bot_keys) tarvelix::headless::type(code);
}

void type_keys(long frame) {
    if (frame == g_run.end_frame) {
        tarvelix::headless::type(kEscapeCode, kEscapeScan);
        return;
    }
    static const std::vector<std::uint8_t> kNone;
    const auto keys = g_run.keys.find(frame);
    const std::vector<std::uint8_t>& scripted = keys == g_run.keys.end() ? kNone : keys->second;
    const std::vector<std::uint8_t>* typed = &scripted;
    if (g_run.front_end.keys) {
        g_run.typed.clear();
        g_run.front_end.keys(frame, scripted, &g_run.typed);
        typed = &g_run.typed;
    }
    // Keys past what the BIOS buffer takes are lost, as on the real keyboard.
    for (const std::uint8_t code : *typed) tarvelix::headless::type(code);
    type_bot_keys();
}

// Each completed picture, numbered from 0 (the title screen) on the machine's count, which
// a loaded state carries on.
void on_picture() {
    // The machine logs every window position for tests; a run of millions of frames must
    // not keep them all.
    tarvelix::headless::clear_log();
    write_pictures(static_cast<long>(tarvelix::headless::frames_completed()) - 1);
}

void take_front_end_rows() {
    g_run.front_end_rows.clear();
    g_run.front_end.take_trace_rows(&g_run.front_end_rows);
    if (g_run.trace.file != nullptr) add_trace_text(g_run.front_end_rows, &g_run.trace);
}

// The stop before frame `frame` reads its keys.
void before_keys_are_read(long frame) {
    write_states(frame);
    write_shots(frame);
    if (g_run.front_end.take_trace_rows) {
        type_keys(frame);
        return take_front_end_rows();
    }
    if (frame > 0 && g_run.trace.file != nullptr) add_trace_frame(frame, &g_run.trace);
    type_keys(frame);
}

// After the game: the front end's status, the trace completed, and outputs the run never
// reached reported. The exit status.
int finish_run() {
    const long last_frame = game::core.frames_read;
    const int status = g_run.front_end.finish ? g_run.front_end.finish(last_frame) : 0;
    if (g_run.front_end.take_trace_rows) take_front_end_rows();
    std::string error;
    if (!close_trace(&g_run.trace, &error)) fail(error);
    const std::string ended = ": the run ended in frame " + std::to_string(last_frame);
    if (g_run.next_shot < g_run.shots.size()) {
        const ShotRequest& shot = g_run.shots[g_run.next_shot];
        fail("no shot of frame " + std::to_string(shot.frame) + " for " + shot.file + ended);
    }
    if (g_run.next_state < g_run.states.size()) {
        const StateRequest& state = g_run.states[g_run.next_state];
        fail("no state of frame " + std::to_string(state.frame) + " for " + state.file + ended);
    }
    if (g_run.next_picture < g_run.picture_requests.size()) {
        const PictureRequest& picture = g_run.picture_requests[g_run.next_picture];
        fail("no picture " + std::to_string(picture.number) + " for " + picture.file +
             ": the run presented " + std::to_string(tarvelix::headless::frames_completed()) +
             " pictures");
    }
    return status;
}

// An output that failed: the game given up without its report, an unfinished trace given
// up too (an older trace of its name stays as it was).
int give_up() {
    game::end_game();
    abandon_trace(&g_run.trace);
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", kProgramName, files::shown_text(g_run.failure).c_str());
    return kStatusOutputFailed;
}

long last_named_frame(const Options& options) {
    long last = 0;
    if (!g_run.keys.empty()) last = g_run.keys.rbegin()->first;
    for (const auto& shot : options.shots) last = std::max(last, shot.frame);
    for (const auto& state : options.save_states) last = std::max(last, state.frame);
    // Each frame presents at least one picture, so picture K is presented by frame K.
    for (const auto& picture : options.pictures) last = std::max(last, picture.number);
    return last;
}

int refuse(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", kProgramName, files::shown_text(message).c_str());
    return kStatusBadArguments;
}

// The data files the game reads from the current folder.
constexpr const char* kDataFiles[] = {"fontcmca.dat", "default.pal", "creator.pal", "creator"};

std::vector<files::NamedFile> run_inputs(const Options& options) {
    std::vector<files::NamedFile> inputs;
    if (!options.keys_file.empty()) inputs.push_back({"--keys", options.keys_file});
    if (!options.load_state_file.empty())
        inputs.push_back({"--load-state", options.load_state_file});
    for (const char* name : kDataFiles) inputs.push_back({"the data file", name});
    return inputs;
}

std::vector<files::NamedFile> run_outputs(const Options& options) {
    std::vector<files::NamedFile> outputs;
    if (!options.trace_file.empty()) outputs.push_back({"--trace", options.trace_file});
    for (const auto& shot : options.shots) outputs.push_back({"--shot", shot.file});
    for (const auto& picture : options.pictures) outputs.push_back({"--picture", picture.file});
    for (const auto& state : options.save_states) outputs.push_back({"--save-state", state.file});
    return outputs;
}

// An output of a frame or picture that came before the loaded state: the message, or "".
std::string output_before_state(const Options& options) {
    const long first_frame = game::next_frame();
    const long first_picture = static_cast<long>(tarvelix::headless::frames_completed());
    const std::string state =
        " lies before the state's first frame, " + std::to_string(first_frame);
    for (const auto& shot : options.shots) {
        if (shot.frame < first_frame)
            return "the shot of frame " + std::to_string(shot.frame) + state;
    }
    for (const auto& request : options.save_states) {
        if (request.frame < first_frame)
            return "the state of frame " + std::to_string(request.frame) + state;
    }
    for (const auto& picture : options.pictures) {
        if (picture.number < first_picture) {
            return "picture " + std::to_string(picture.number) +
                   " was presented before the state, whose first picture is " +
                   std::to_string(first_picture);
        }
    }
    return "";
}

// The worms the game plays with: the loaded state's, else its argument's.
int worms_in_play(const Options& options) {
    if (!options.load_state_file.empty()) return players_start;
    const char* argv[] = {kProgramName, options.game_argument.c_str()};
    return game::read_arguments(options.has_game_argument ? 2 : 1, argv).players;
}

bool load_state_file(const std::string& path, std::string* error) {
    std::vector<std::uint8_t> bytes;
    if (!files::read_whole_file(path, game::kMaxStateBytes, &bytes, error)) return false;
    if (game::load_state(bytes.data(), bytes.size(), error)) return true;
    *error = path + ": " + *error;
    return false;
}

}  // namespace

bool prepare_run(const Options& options, std::string* error,
                 const std::vector<files::NamedFile>& front_end_inputs,
                 const std::vector<files::NamedFile>& front_end_outputs) {
    g_run = Run{};
    if (!options.keys_file.empty() && !load_key_script(options.keys_file, &g_run.keys, error)) {
        return false;
    }
    std::vector<files::NamedFile> inputs = run_inputs(options);
    inputs.insert(inputs.end(), front_end_inputs.begin(), front_end_inputs.end());
    std::vector<files::NamedFile> outputs = run_outputs(options);
    outputs.insert(outputs.end(), front_end_outputs.begin(), front_end_outputs.end());
    *error = files::output_clash(inputs, outputs);
    if (!error->empty()) return false;
    if (!options.load_state_file.empty()) {
        if (!load_state_file(options.load_state_file, error)) return false;
        *error = output_before_state(options);
        if (!error->empty()) return false;
    }
    *error = bots::check_seats(options.bots, worms_in_play(options));
    if (!error->empty()) return false;
    return options.trace_file.empty() || open_trace(options.trace_file, &g_run.trace, error);
}

void trace_rows_now(long frame, std::string* rows) {
    rows->clear();
    append_trace_rows(frame, rows);
}

int play_run(const Options& options, FrontEnd front_end) {
    g_run.front_end = std::move(front_end);
    g_run.bots = options.bots;
    g_run.shots = options.shots;
    sort_by(&g_run.shots, &ShotRequest::frame);
    g_run.picture_requests = options.pictures;
    sort_by(&g_run.picture_requests, &PictureRequest::number);
    g_run.states = options.save_states;
    sort_by(&g_run.states, &StateRequest::frame);

    tarvelix::headless::on_frame_complete(on_picture);
    if (options.load_state_file.empty())
        game::start_game(options.has_game_argument ? options.game_argument.c_str() : nullptr);
    if (g_run.front_end.keys) {
        g_run.end_frame = -1;
    } else {
        g_run.end_frame = options.frames >= 0 ? options.frames + 1 : last_named_frame(options) + 1;
        // A loaded state's run ends no earlier than in its own first frame.
        g_run.end_frame = std::max(g_run.end_frame, game::next_frame());
    }

    while (game::core.screen != game::Screen::kEnded) {
        // A score screen's stop lies inside a frame, between its key read and the next.
        if (game::core.screen != game::Screen::kScoreScreen) {
            before_keys_are_read(game::next_frame());
            if (!g_run.failure.empty()) return give_up();
        }
        if (const unsigned ms = game::wait_ms()) platform::delay(ms);
        game::advance();
        if (!g_run.failure.empty()) return give_up();
    }
    tarvelix::headless::on_frame_complete(nullptr);
    const int status = finish_run();
    if (!g_run.failure.empty()) return give_up();
    std::fflush(stdout);
    return status != 0 ? status : game::core.exit_status;
}

int run_headless(int argc, const char* const* argv) {
    Options options;
    std::string error;
    if (!parse_options(argc, argv, &options, &error)) return refuse(error);
    if (options.help) {
        std::fputs(kRunnerUsage, stdout);
        return 0;
    }
    if (!prepare_run(options, &error)) return refuse(error);
    return play_run(options, FrontEnd());
}

}  // namespace runner
