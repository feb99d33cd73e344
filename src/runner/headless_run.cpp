// Wiring the game to the headless machine: frame n is the game loop's n-th call of
// key_handler. When it reads the keyboard buffer the runner types that frame's keys, adds
// the worms to the trace and saves the shots of the picture the frame presented; pictures
// asked for by number are saved as they are presented.
#include "runner/headless_run.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "game/keyboard.h"
#include "game/start.h"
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
    long end_frame = 1;                            // Escape alone is typed during this frame
    long frame = 0;                                // key_handler calls so far
    std::uint64_t pictures = 0;                    // pictures presented so far
    Screen screen;           // the last picture of a frame with a shot to take
    long screen_frame = -1;  // the frame that picture belongs to
    FrontEnd front_end;
    std::vector<std::uint8_t> typed;  // the keys the front end types in a frame
};

Run g_run;

bool shot_wanted(long frame) {
    return g_run.next_shot < g_run.shots.size() && g_run.shots[g_run.next_shot].frame == frame;
}

// Ends the run at once with kStatusOutputFailed. Also called from the exit handler, where
// exit may not be called again, so it ends through _Exit after flushing what is written.
// An unfinished trace is given up: an older trace of its name stays as it was.
[[noreturn]] void fail_output(const std::string& message) {
    abandon_trace(&g_run.trace);
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", kProgramName, message.c_str());
    std::_Exit(kStatusOutputFailed);
}

void write_shots(long frame) {
    while (shot_wanted(frame)) {
        std::string error;
        const std::string& file = g_run.shots[g_run.next_shot].file;
        ++g_run.next_shot;
        if (!write_screen(g_run.screen, file, &error)) fail_output(error);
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
        if (!write_screen(screen, file, &error)) fail_output(error);
    }
}

void type_keys(long frame) {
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
    for (const std::uint8_t code : *typed) headless::type(code);
}

// Each completed picture. The first is the title screen, frame 0, during which the keys of
// frame 0 are typed (the game drops them, as it drops every key typed then). Every later
// picture belongs to the frame whose key_handler comes next: the last one before it, that
// frame's own present, is what the frame shows.
void on_picture() {
    // The machine logs every window position for tests; a run of millions of frames must
    // not keep them all.
    headless::clear_log();
    ++g_run.pictures;
    write_pictures(static_cast<long>(g_run.pictures - 1));
    const long frame = g_run.pictures == 1 ? 0 : g_run.frame + 1;
    if (shot_wanted(frame)) {
        capture_screen(tarvelix::Vesa.xsize, tarvelix::Vesa.ysize, &g_run.screen);
        g_run.screen_frame = frame;
    }
    if (frame == 0) {
        write_shots(0);
        type_keys(0);
    }
}

void on_key_read() {
    const long frame = ++g_run.frame;
    if (frame == g_run.end_frame) {
        headless::type(kEscapeCode, kEscapeScan);
    } else {
        type_keys(frame);
    }
    if (g_run.trace.file != nullptr) add_trace_frame(frame, &g_run.trace);
    if (g_run.screen_frame == frame) write_shots(frame);
}

// At exit, after the game's report: the trace is completed, and shots the run never
// reached are reported.
void finish_run() {
    std::string error;
    const int status = g_run.front_end.finish ? g_run.front_end.finish(g_run.frame) : 0;
    if (!close_trace(&g_run.trace, &error)) fail_output(error);
    if (g_run.next_shot < g_run.shots.size()) {
        const ShotRequest& shot = g_run.shots[g_run.next_shot];
        fail_output("no shot of frame " + std::to_string(shot.frame) + " for " + shot.file +
                    ": the run ended in frame " + std::to_string(g_run.frame));
    }
    if (g_run.next_picture < g_run.picture_requests.size()) {
        const PictureRequest& picture = g_run.picture_requests[g_run.next_picture];
        fail_output("no picture " + std::to_string(picture.number) + " for " + picture.file +
                    ": the run presented " + std::to_string(g_run.pictures) + " pictures");
    }
    if (status != 0) {
        std::fflush(stdout);
        std::_Exit(status);
    }
}

long last_named_frame(const Options& options) {
    long last = 0;
    if (!g_run.keys.empty()) last = g_run.keys.rbegin()->first;
    for (const auto& shot : options.shots) last = std::max(last, shot.frame);
    // Each frame presents at least one picture, so picture K is presented by frame K.
    for (const auto& picture : options.pictures) last = std::max(last, picture.number);
    return last;
}

int refuse(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", kProgramName, message.c_str());
    return kStatusBadArguments;
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat first, second;
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// An output that names the key script would overwrite it: the message, or "" for none.
std::string output_over_key_script(const Options& options) {
    if (options.keys_file.empty()) return "";
    const auto over = [&](const char* what, const std::string& file) {
        return what + std::string(" ") + file + " is the key script " + options.keys_file +
               ", which it would overwrite";
    };
    if (!options.trace_file.empty() && same_file(options.trace_file, options.keys_file))
        return over("--trace", options.trace_file);
    for (const auto& shot : options.shots) {
        if (same_file(shot.file, options.keys_file)) return over("--shot", shot.file);
    }
    for (const auto& picture : options.pictures) {
        if (same_file(picture.file, options.keys_file)) return over("--picture", picture.file);
    }
    return "";
}

}  // namespace

bool prepare_run(const Options& options, std::string* error) {
    if (!options.keys_file.empty() && !load_key_script(options.keys_file, &g_run.keys, error)) {
        return false;
    }
    *error = output_over_key_script(options);
    if (!error->empty()) {
        return false;
    }
    return options.trace_file.empty() || open_trace(options.trace_file, &g_run.trace, error);
}

[[noreturn]] void play_run(const Options& options, FrontEnd front_end) {
    g_run.front_end = std::move(front_end);
    g_run.shots = options.shots;
    std::stable_sort(g_run.shots.begin(), g_run.shots.end(),
                     [](const ShotRequest& a, const ShotRequest& b) { return a.frame < b.frame; });
    g_run.picture_requests = options.pictures;
    std::stable_sort(
        g_run.picture_requests.begin(), g_run.picture_requests.end(),
        [](const PictureRequest& a, const PictureRequest& b) { return a.number < b.number; });
    if (g_run.front_end.keys) {
        g_run.end_frame = -1;
    } else {
        g_run.end_frame = options.frames >= 0 ? options.frames + 1 : last_named_frame(options) + 1;
    }

    headless::on_frame_complete(on_picture);
    game::key_read_observer = on_key_read;
    std::atexit(finish_run);

    std::vector<const char*> game_argv = {"tarvelix"};
    if (options.has_game_argument) game_argv.push_back(options.game_argument.c_str());
    game_main(static_cast<int>(game_argv.size()), game_argv.data());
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
    play_run(options, FrontEnd());
}

}  // namespace runner
