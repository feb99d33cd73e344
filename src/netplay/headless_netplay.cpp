// The headless runner as a netplay machine. The runner's front-end hook gets the keys its
// script types in each frame; they travel to the host as this machine's keys for the frame
// input_delay later, and the machine types the merged keys of the frame instead: in lockstep
// awaited, in rollback guessed and corrected (the trace then holds each frame once its stop
// is final, so that it is the confirmed game).
#include "netplay/headless_netplay.h"

#include <signal.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "files/outputs.h"
#include "files/shown_text.h"
#include "game/core.h"
#include "game/save_state.h"
#include "game/start.h"
#include "netplay/digests.h"
#include "netplay/frame_driver.h"
#include "netplay/lockstep.h"
#include "netplay/netplay_options.h"
#include "netplay/relay_transport.h"
#include "netplay/session.h"
#include "runner/headless_run.h"
#include "runner/key_script.h"
#include "runner/options.h"
#include "tarvelix/headless.h"

namespace netplay {
namespace {

constexpr const char* kProgramName = "tarvelix-headless";
constexpr int kWaitStepMs = 100;
// Handed to FrameDriver::finish at the end of the game: the most milliseconds this machine spends
// there on letting the others catch up.
constexpr int kCatchUpMs = 3000;
constexpr std::uint8_t kEscapeCode = 27;
// Goes with kEscapeCode in type_keys, the one key typed there with a scan code of its own.
constexpr std::uint8_t kEscapeScan = 1;  // the host waits this long at exit for joiners to finish

const char* const kNetplayUsage =
    "Across machines (see docs/playing.md):\n"
    "  tarvelix-headless ARG --host PORT --peers N [OPTIONS]   host; starts once N machines "
    "joined\n"
    "  tarvelix-headless --join HOST:PORT [OPTIONS]            joins; mode, worms and frames "
    "come from the host\n"
    "  tarvelix-headless --watch HOST:PORT [OPTIONS]           follows the game without worms,\n"
    "                       from the host's state when it has begun\n"
    "  tarvelix-headless ARG --host --relay HOST[:PORT] --peers N   hosts a room of the relay;\n"
    "                       prints 'room CODE' on standard output\n"
    "  tarvelix-headless --join CODE --relay HOST[:PORT]       joins (or --watch CODE) that room\n"
    "  A player dropped may --join again within 30 s with --worms naming its worms.\n"
    "  SIGTERM or Ctrl+C ends this machine's part as Escape does; the exit status is then\n"
    "  128 + the signal.\n"
    "  --worms LIST         the worms this machine steers, e.g. 2,3 (default: the next free)\n"
    "  --local-players K    how many worms, when --worms is not given (default 1)\n"
    "  --input-delay D      frames between typing a key and this machine's game reading it\n"
    "                       (host; default: from the round trip, 0 up to 30 ms, 1 up to\n"
    "                       80 ms, else 2; with --lockstep 1 to 60 frames, to every machine)\n"
    "  --max-rollback N     frames played ahead of the last frame every machine's keys are\n"
    "                       known for, before this machine waits (1 to 60, default 10)\n"
    "  --lockstep           no rollback: every frame waits for every machine's keys, and\n"
    "                       the frames run as fast as the keys come\n"
    "  --real-time          with --lockstep: 70 frames a second on the wall clock, as\n"
    "                       rollback always plays\n"
    "  --password-file F    the game's password, from the first line of F\n"
    "  --record FILE        the merged keys of the game, as a key script, at the end\n"
    "  --mismatch-keys FILE where the merged keys go if the machines' states differ\n"
    "  Besides: --keys, --trace, --shot as above, and --frames on the host.\n";

// The shared options, and those of the headless machine alone.
struct HeadlessOptions : NetplayOptions {
    // -1 means not given. check_combination relies on that: a host must have a count, a joiner
    // must not.
    int peers = -1;
    bool real_time = false;
    std::string record_file;
    // When empty, mismatch_path makes up a name from the machine's number.
    std::string mismatch_file;
};

// Every name accepted here must be handled by set_netplay_option, whose last branch takes whatever
// is left over for a file option. A name not accepted here goes to the runner's parser.
bool is_netplay_option(const std::string& name) {
    return is_shared_netplay_option(name) || name == "--peers" || name == "--record" ||
           name == "--mismatch-keys" || name == "--real-time";
}

// These take no value: split_arguments neither eats the next argument for them nor allows
// "=value".
bool is_flag(const std::string& name) {
    return name == "--lockstep" || name == "--real-time";
}

// "--peers=3" gives "--peers". Without a '=' find returns npos, and substr then gives the whole
// argument.
std::string option_name(const std::string& argument) {
    return argument.substr(0, argument.find('='));
}

bool set_netplay_option(const std::string& name, const std::string& value, HeadlessOptions* options,
                        std::string* error) {
    if (is_shared_netplay_option(name)) return take_netplay_option(name, value, options, error);
    if (name == "--real-time") {
        options->real_time = true;
        return true;
    }
    if (name == "--peers") {
        // Two digits at most, so std::stoi can neither throw nor overflow. Anything else becomes
        // 0, which the range check below refuses with the same message. The upper limit is one
        // less than kMaxMachines because the host is a machine too.
        const bool digits = !value.empty() && value.size() <= 2 &&
                            value.find_first_not_of("0123456789") == std::string::npos;
        const int peers = digits ? std::stoi(value) : 0;
        if (peers < 1 || peers > kMaxMachines - 1) {
            *error = "--peers takes a number of machines, 1 to " +
                     std::to_string(kMaxMachines - 1) + ", not '" + value + "'";
            return false;
        }
        options->peers = peers;
        return true;
    }
    // Only --record and --mismatch-keys get this far, and both name a file.
    if (value.empty()) {
        *error = name + " needs a file name";
        return false;
    }
    (name == "--record" ? options->record_file : options->mismatch_file) = value;
    return true;
}

// Splits the command line into the netplay options and the runner's own.
bool split_arguments(int argc, const char* const* argv, HeadlessOptions* options,
                     std::vector<const char*>* rest, std::string* error) {
    // The program's name stays in front, so that `rest` has the shape of an argv for
    // runner::parse_options.
    rest->push_back(argv[0]);
    // Counts repeats too: "--host 4000 --host 4001" makes 2 and is refused below like --host with
    // --join.
    int places = 0;  // --host, --join and --watch given
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--") {
            // The runner reads what follows the end of the options.
            rest->insert(rest->end(), argv + i, argv + argc);
            break;
        }
        const std::string name = option_name(argument);
        if (!is_netplay_option(name)) {
            // A runner option's value, when it is an argument of its own, comes by here in the
            // next turn, so the runner sees its arguments in their order.
            rest->push_back(argv[i]);
            continue;
        }
        std::string value;
        // --host may stand without a port, as in "--host --relay R": the next argument starts with
        // "--", so it is not eaten as the value. In "--host 4000" it is. Whether a port was needed
        // is decided later, in check_combination.
        const bool host_alone = name == "--host" && name.size() == argument.size() &&
                                (i + 1 >= argc || std::string(argv[i + 1]).rfind("--", 0) == 0);
        if (is_flag(name)) {
            if (name.size() < argument.size()) {
                *error = name + " takes no value";
                return false;
            }
        } else if (name.size() < argument.size()) {
            // The value after '=' may be empty, as in "--record="; set_netplay_option then judges
            // it.
            value = argument.substr(name.size() + 1);
        } else if (!host_alone && (name != "--password" || i + 1 < argc)) {
            if (i + 1 >= argc) {
                *error = name + " wants a value";
                return false;
            }
            // Moves i on past the value, so that the loop does not read it as an option.
            value = argv[++i];
        }
        if (name == "--host" || name == "--join" || name == "--watch") ++places;
        if (!set_netplay_option(name, value, options, error)) return false;
    }
    if (places != 1) {
        *error = "give one of --host, --join and --watch";
        return false;
    }
    return true;
}

// Looks at the rules that need both halves of the command line, so it runs after the runner has
// parsed its own options. The first rule broken gives the message, and an error left empty means
// that the combination stands.
bool check_combination(const HeadlessOptions& net, const runner::Options& run, std::string* error) {
    // Null tells check_netplay_options that no game argument was given, which an empty string
    // would not.
    const char* argument = run.has_game_argument ? run.game_argument.c_str() : nullptr;
    if (!check_netplay_options(net, argument, error)) return false;
    const bool joiner = !net.host;
    if (net.host && net.relay.empty() && !net.port_named) {
        *error = "--host wants a PORT, or --relay HOST[:PORT]";
    } else if (net.host && net.peers < 0) {
        *error = "--host wants --peers N: how many machines to wait for";
    } else if (joiner && net.peers >= 0) {
        *error = "--peers is for the host";
    } else if (joiner && run.frames >= 0) {
        *error = "--frames comes from the host";
    } else if (net.real_time && !net.lockstep) {
        *error = "--real-time is for --lockstep: rollback always plays in real time";
    } else if (!run.bots.empty()) {
        *error = "--bots cannot be used across machines: play them in a game on one machine";
    }
    return error->empty();
}

// Messages go to standard error, so that a script reading standard output for the "room CODE" line
// does not meet them there.
void say(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", kProgramName, files::shown_text(message).c_str());
    std::fflush(stderr);
}

// The machine's part in the game once it has begun.
struct Machine {
    std::unique_ptr<RelayTransport> transport;  // through a relay; outlives the session
    // The driver keeps a raw pointer to this session, so the driver has to go first.
    std::unique_ptr<Session> session;
    GameStart game;
    // One bit for each worm this machine steers, the lowest bit for the first worm; 0 for a
    // machine without worms.
    std::uint8_t worms = 0;
    bool player = true;
    HeadlessOptions options;
    std::string game_argument;
    std::unique_ptr<FrameDriver> driver;  // once the game has begun
    // Indexed by the rollback engine's slot number, like GameCore's states, so both need the same
    // number of slots.
    std::vector<std::string> kept_rows;   // rollback: the trace's rows of each kept stop
    std::string final_rows;               // rollback: rows of final stops not yet written
};

// The hooks given to the runner and the driver are plain functions and lambdas without captures,
// so they reach the machine through this global. When run_headless_netplay returns early, the
// members are destroyed in reverse order of declaration: driver, session, transport, the same
// order as finish_machine's resets.
Machine g_machine;

// The signal that asked this machine to end (SIGTERM or SIGINT), or 0.
volatile std::sig_atomic_t g_end_signal = 0;

void on_end_signal(int number) {
    // Storing a sig_atomic_t is about all a signal handler may do. The wait loops and play_frame
    // look at the value and do the work.
    g_end_signal = number;
}

// SIGTERM and SIGINT end this machine's part as its Escape would: the host ends the game
// for every machine, a joiner leaves, and the trace and the record are written. The
// handler is reset by the first signal, so that a second ends the process at once.
void catch_end_signals() {
    struct sigaction action = {};
    action.sa_handler = on_end_signal;
    // The reset is for the signal number just delivered; the other one keeps its handler.
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// What a machine ended by a signal exits with, as a shell reports a process it ended: the
// outputs are written all the same.
int signal_status() {
    // SIGTERM (15) gives 143 and SIGINT (2) gives 130. Meaningful only once g_end_signal is set.
    return 128 + static_cast<int>(g_end_signal);
}

// Needs g_machine.game, since the default name holds the machine's number: `you` counts from 0, so
// machine 0 writes tarvelix-mismatch-1.keys. Machines running in one directory thus do not
// overwrite each other's file.
std::string mismatch_path() {
    if (!g_machine.options.mismatch_file.empty()) return g_machine.options.mismatch_file;
    return "tarvelix-mismatch-" + std::to_string(g_machine.game.you + 1) + ".keys";
}

void tell_notices() {
    for (const auto& notice : g_machine.session->take_notices()) say(notice);
}

// The rollback hook that GameCore::advance calls before it advances the game, with the frame's
// merged keys or with Escape alone when the record ends the game.
void type_keys(const std::vector<std::uint8_t>& keys) {
    for (const std::uint8_t code : keys) {
        if (code == kEscapeCode)
            tarvelix::headless::type(code, kEscapeScan);
        else
            tarvelix::headless::type(code);
    }
}

// Call it only once the session, game, worms, player and argument are set: the driver copies them
// or keeps pointers to them. Hooks left unset here (while_waiting, wait_over, loaded_stop) are
// tested by the driver before each call; `say` is not, so it must be set.
std::unique_ptr<FrameDriver> make_driver() {
    DriverHooks hooks;
    hooks.say = say;
    hooks.waiting_long = [](long frame, const std::string& waiting_for) {
        say("frame " + std::to_string(frame) + ": waiting for " + waiting_for);
    };
    hooks.wait_step_ms = kWaitStepMs;
    const bool rollback = !g_machine.options.lockstep;
    // Rollback is always paced by the wall clock. Lockstep is paced only by --real-time and
    // otherwise runs as fast as the keys arrive.
    hooks.real_time = rollback || g_machine.options.real_time;
    int max_rollback = 0;
    if (rollback) {
        // A max_rollback of 0 means lockstep to FrameDriver, so an option not set must become the
        // default here and never be passed on as it is.
        max_rollback = g_machine.options.max_rollback > 0 ? g_machine.options.max_rollback
                                                          : kDefaultMaxRollback;
        hooks.type_keys = type_keys;
        // Must match the slots FrameDriver gives its GameCore, also max_rollback + 2: with 10
        // frames of rollback, slots 0 to 11. With fewer here, the hooks below would index past the
        // end.
        g_machine.kept_rows.assign(static_cast<std::size_t>(max_rollback + 2), std::string());
        // GameCore::save calls this straight after it has kept the state, while the game still
        // stands at that stop, so the rows describe the same moment as the state in the slot.
        hooks.kept_stop = [](int slot) {
            runner::trace_rows_now(game::next_frame(),
                                   &g_machine.kept_rows[static_cast<std::size_t>(slot)]);
        };
        // Rows leave their slot only now. Those of a stop that a rollback may still undo stay in
        // kept_rows and out of the trace.
        hooks.final_stop = [](int slot, long) {
            g_machine.final_rows += g_machine.kept_rows[static_cast<std::size_t>(slot)];
        };
    }
    // Worms of 0 make the driver send no input at all, which is how a watcher follows the game
    // without holding a place in its keys.
    return std::make_unique<FrameDriver>(g_machine.session.get(), g_machine.game,
                                         g_machine.player ? g_machine.worms : std::uint8_t{0},
                                         hooks, g_machine.game_argument, mismatch_path(),
                                         max_rollback);
}

// Hands over the rows gathered since the last call without copying them. The swap puts the
// caller's old text into final_rows, so it has to be cleared, or it would come out again with the
// next call.
void take_final_rows(std::string* rows) {
    rows->swap(g_machine.final_rows);
    g_machine.final_rows.clear();
}

// The runner's hook for each frame: takes what the script types and fills `typed` with what the
// game is to read. From frame 1 on the scripted keys are not typed directly; they go through the
// driver and come back merged, input_delay frames later.
void play_frame(long frame, const std::vector<std::uint8_t>& scripted,
                std::vector<std::uint8_t>* typed) {
    if (frame == 0) {
        // The title screen's keys are dropped by the game on every machine, so none travel.
        *typed = scripted;
        g_machine.driver->title_screen();
        return;
    }
    bool escape = false;
    // Escape is taken out of the keys and reported by itself, because the driver turns it into the
    // game's end or this machine's leaving.
    const FrameInput input =
        travelling_keys(scripted.data(), scripted.size(), g_machine.worms, &escape);
    // A signal counts as an Escape pressed in this frame. It is looked at once a frame, so one
    // that arrives while the driver awaits keys takes effect in the next frame played.
    g_machine.driver->play(frame, input, escape || g_end_signal != 0, typed);
}

// The processor time of the whole process (the game, rollback and the session's thread).
std::string processor_line(long last_frame) {
    // std::clock counts for all threads together. 3,500,000 ticks at 1,000,000 a second are 3500
    // ms, which over 1000 frames prints as 3.500 ms a frame. With no frame played the line says 0
    // and nothing is divided.
    const double cpu_ms = static_cast<double>(std::clock()) * 1000 / CLOCKS_PER_SEC;
    char line[96];
    std::snprintf(line, sizeof line, "processor time: %.3f ms a frame",
                  last_frame > 0 ? cpu_ms / static_cast<double>(last_frame) : 0);
    return line;
}

int finish_machine(long last_frame) {
    // A reference into g_machine, not to be used after the resets below.
    Session& session = *g_machine.session;
    // Comes before the counts and the record are read: it lets the session finish, and it can
    // still find that the states differed, write the mismatch keys and change the status.
    const int status = g_machine.driver->finish(kCatchUpMs);
    const WaitCounts waits = g_machine.driver->waits();
    const DropCounts drops = session.drops();
    char line[400];
    std::snprintf(line, sizeof line,
                  "netplay: machine %d, input delay %d frames, last frame %ld; %ld of %ld frames "
                  "waited (longest %.0f ms); dropped messages: %ld malformed, %ld oversized, "
                  "%ld out of order, %ld replayed, %ld forged; %ld connections without a hello, "
                  "%ld wrong passwords",
                  g_machine.game.you + 1, g_machine.game.input_delay, last_frame, waits.waited,
                  waits.frames, waits.longest_ms, drops.malformed, drops.oversized,
                  drops.out_of_order, drops.replayed, drops.forged, drops.pending, drops.guesses);
    say(line);
    if (g_machine.driver->rollback()) say(g_machine.driver->rollback_line());
    say(processor_line(last_frame));
    int exit_status = status;
    if (!g_machine.options.record_file.empty()) {
        std::string error;
        const std::string comment =
            "The merged keys of a game across machines.\nReplay: "
            "tarvelix-headless " +
            g_machine.game_argument + " --keys FILE";
        if (!write_history(session.history(), comment, g_machine.options.record_file, &error)) {
            say(error);
            // A record that cannot be written shows in the exit status only if the game itself
            // ended well; kStatusNetplayEnded is kept.
            if (exit_status == 0) exit_status = runner::kStatusOutputFailed;
        }
    }
    // The order matters: the driver points to the session, and the session may run over the relay
    // transport, so each goes before what it uses.
    g_machine.driver.reset();
    g_machine.session.reset();
    g_machine.transport.reset();
    // Tested last, so that the record is written and the session closed first. The signal's status
    // then replaces whatever the game's end gave.
    if (g_end_signal != 0) {
        say("ended by signal " + std::to_string(static_cast<int>(g_end_signal)));
        return signal_status();
    }
    return exit_status;
}

// The frame a hosted game must reach when no --frames was given. A script whose last keys are at
// frame 120 with a delay of 2 needs frame 122; a shot at 200 raises that to 200. With neither keys
// nor shots it is 0.
long last_named_frame(const runner::Options& options, int delay) {
    runner::KeyScript keys;
    std::string ignored;
    long last = 0;
    // A script that cannot be loaded counts here as one without keys, and its message is dropped.
    if (!options.keys_file.empty() && runner::load_key_script(options.keys_file, &keys, &ignored) &&
        !keys.empty()) {
        // Keys are read by the game `delay` frames after the script types them. Shots name the
        // game's own frames, so they are not shifted.
        last = keys.rbegin()->first + delay;
    }
    for (const auto& shot : options.shots) last = std::max(last, shot.frame);
    return last;
}

// One digit each, so mode 1 with 4 players gives "14". Both must lie in 0 to 9 to come out as
// digits.
std::string game_argument(int mode, int players) {
    return std::string(1, static_cast<char>('0' + mode)) +
           std::string(1, static_cast<char>('0' + players));
}

// Each file goes with the option that named it, for prepare_run to take in beside the runner's own
// files.
std::vector<files::NamedFile> netplay_inputs(const HeadlessOptions& options) {
    if (options.password_file.empty()) return {};
    return {{"--password-file", options.password_file}};
}

std::vector<files::NamedFile> netplay_outputs(const HeadlessOptions& options) {
    std::vector<files::NamedFile> outputs;
    if (!options.record_file.empty()) outputs.push_back({"--record", options.record_file});
    if (!options.mismatch_file.empty())
        outputs.push_back({"--mismatch-keys", options.mismatch_file});
    return outputs;
}

// A machine that joined the game begun plays on from the host's state, as a run from
// --load-state does: frames keep their numbers, and the trace holds those from the state's on.
bool load_hosts_state(const GameStart& start, runner::Options* run) {
    // A rollback driver starts confirming merged frames at frame 1, not at the state's frame, so
    // only lockstep can start in the middle of a game.
    if (!g_machine.options.lockstep) {
        say("the game has begun: following it from the host's state takes --lockstep");
        return false;
    }
    std::string error;
    if (!game::load_state(start.state.data(), start.state.size(), &error)) {
        say("the host's state of the game: " + error);
        return false;
    }
    say("following the game from the host's state of frame " + std::to_string(start.first_frame));
    run->load_state_file = "the host's state";  // the game is not started again
    return true;
}

// Returns the status as well, so that a caller can end with "return refuse(...)".
int refuse(const std::string& message) {
    say(message);
    return runner::kStatusBadArguments;
}

}  // namespace

// Only looks for an option that asks for netplay, in either form, "--join X" or "--join=X";
// whether the command line makes sense is left to run_headless_netplay. What follows "--" belongs
// to the runner and does not count.
bool wants_netplay(int argc, const char* const* argv) {
    for (int i = 1; i < argc && std::string(argv[i]) != "--"; ++i) {
        const std::string name = option_name(argv[i]);
        if (name == "--host" || name == "--join" || name == "--watch") return true;
    }
    return false;
}

// Looks at the raw arguments, before any check, so help is printed even when the rest of the
// command line would be refused. True means it was printed and the caller has nothing left to run.
bool print_help_if_asked(int argc, const char* const* argv) {
    for (int i = 1; i < argc && std::string(argv[i]) != "--"; ++i) {
        const std::string argument = argv[i];
        if (argument != "--help" && argument != "-h") continue;
        std::fputs(runner::kRunnerUsage, stdout);
        std::fputs(kNetplayUsage, stdout);
        return true;
    }
    return false;
}

// Checks everything that can be checked locally before a session is opened. Then the host waits
// for its joiners, or a joiner for the start; both fill g_machine, and from there on share one
// path: the driver is made and the runner plays with play_frame and finish_machine as its hooks.
int run_headless_netplay(int argc, const char* const* argv) {
    HeadlessOptions net;
    std::vector<const char*> rest;
    std::string error;
    // The netplay options are taken out first, so that the runner's parser never meets a name it
    // does not know.
    if (!split_arguments(argc, argv, &net, &rest, &error)) return refuse(error);
    runner::Options run;
    if (!runner::parse_options(static_cast<int>(rest.size()), rest.data(), &run, &error)) {
        return refuse(error);
    }
    if (run.help) {
        std::fputs(runner::kRunnerUsage, stdout);
        std::fputs(kNetplayUsage, stdout);
        return 0;
    }
    if (!check_combination(net, run, &error)) return refuse(error);
    Password password;
    if (!net.password_file.empty() && !read_password_file(net.password_file, &password, &error)) {
        return refuse(error);
    }
    if (!runner::prepare_run(run, &error, netplay_inputs(net), netplay_outputs(net)))
        return refuse(error);

    // Set before the session is opened: load_hosts_state, make_driver and finish_machine read the
    // options from here, not from `net`.
    g_machine.options = net;
    // Done before the waits below, so that Ctrl+C while waiting for other machines ends with the
    // signal's status too.
    catch_end_signals();
    const std::uint64_t data = data_files_digest("");
    if (net.host) {
        // The game's own reading of its argument decides the mode and the worms in play.
        std::vector<const char*> game_argv = {"tarvelix"};
        if (run.has_game_argument) game_argv.push_back(run.game_argument.c_str());
        const auto arguments =
            game::read_arguments(static_cast<int>(game_argv.size()), game_argv.data());
        if (arguments.usage) return refuse("the game's argument must not start with '-'");
        HostSettings settings;
        settings.port = static_cast<std::uint16_t>(net.port);
        settings.mode = arguments.mode;
        settings.players = arguments.players;
        // A negative count means not given, which is one worm. An explicit 0 is kept and makes a
        // host without worms.
        const int local = net.local_players >= 0 ? net.local_players : 1;
        settings.worms = net.worms;
        if (net.worms == 0) {
            if (local > arguments.players)
                return refuse("--local-players asks for more worms than are in play");
            // The lowest `local` bits: 2 local players give binary 11, the first two worms.
            settings.worms = static_cast<std::uint8_t>((1u << local) - 1);
        } else if (net.worms >> arguments.players != 0) {
            return refuse("--worms names a worm that is not in play");
        }
        // The end is the frame after the last one asked for: --frames 500 ends in frame 501. -1
        // leaves it open until the script's last frame is known, once the game has started.
        settings.end_frame = run.frames >= 0 ? run.frames + 1 : -1;
        settings.input_delay = net.input_delay;
        settings.rollback = !net.lockstep;
        settings.password = password;
        settings.data_digest = data;
        g_machine.session = open_host_session(settings, net, &g_machine.transport, &error);
        if (!g_machine.session) return refuse(error);
        const std::string machines =
            std::to_string(net.peers) + (net.peers == 1 ? " machine" : " machines");
        if (g_machine.transport) {
            std::printf("room %s\n", g_machine.transport->code().c_str());
            // Standard output to a pipe is buffered; without the flush a script waiting for the
            // room's code would not get it before the wait below.
            std::fflush(stdout);
            say("hosting room " + g_machine.transport->code() + " at the relay " + net.relay + ":" +
                std::to_string(net.relay_port) + ", waiting for " + machines);
        } else {
            say("hosting on UDP port " + std::to_string(g_machine.session->port()) +
                ", waiting for " + machines);
        }
        // Waits in short steps, so that notices are told and a signal is seen while machines are
        // still missing.
        while (!g_machine.session->wait_for_joiners(net.peers, kWaitStepMs)) {
            tell_notices();
            if (g_end_signal != 0) return signal_status();
        }
        tell_notices();
        g_machine.worms = settings.worms;
        // Has to come before the end is set, because the input delay used there is the one in the
        // started game, not the option, which may have been left open.
        g_machine.game = g_machine.session->start();
        if (run.frames < 0) {
            g_machine.session->end_at(last_named_frame(run, g_machine.game.input_delay) + 1);
        }
        // Built anew from the mode and the worms in play, so that the runner and the replay
        // commands in the written key files name the game that was really started.
        g_machine.game_argument = game_argument(settings.mode, settings.players);
        run.has_game_argument = true;
        run.game_argument = g_machine.game_argument;
    } else {
        JoinSettings settings;
        settings.host = net.address;
        settings.port = static_cast<std::uint16_t>(net.port);
        settings.role = net.watch ? Role::kWatcher : Role::kPlayer;
        settings.worms = net.worms;
        settings.local_players = net.local_players >= 0 ? net.local_players : 1;
        settings.password = password;
        settings.data_digest = data;
        g_machine.session = open_join_session(settings, net, &g_machine.transport, &error);
        if (!g_machine.session) {
            say(error);
            // Failing to get into a game is not a fault of the command line, so the status differs
            // from refuse's.
            return kStatusNetplayEnded;
        }
        if (g_machine.transport)
            say("joined room " + g_machine.transport->code() + " at the relay " + net.relay);
        else
            say("joined the game at " + net.address + ":" + std::to_string(net.port));
        GameStart start;
        // False means either that the step ran out or that joining failed; only a message in
        // `error` tells the two apart. So `error` must be empty when the loop begins.
        while (!g_machine.session->wait_for_start(&start, kWaitStepMs, &error)) {
            if (!error.empty()) {
                say(error);
                return kStatusNetplayEnded;
            }
            if (g_end_signal != 0) return signal_status();
        }
        // A first frame above 0 means the game had already begun. The state is loaded here, while
        // `start` still holds it.
        if (start.first_frame > 0 && !load_hosts_state(start, &run)) return kStatusNetplayEnded;
        g_machine.game = start;
        // The state has been loaded by now, and make_driver copies the whole GameStart into the
        // driver, so the bytes are dropped first.
        g_machine.game.state.clear();
        for (const auto& entry : start.machines) {
            // The worms come from the start message's table and not from --worms, which was only a
            // request. No entry, or one without worms, makes this machine a watcher.
            if (entry.machine == start.you) g_machine.worms = entry.worms;
        }
        g_machine.player = g_machine.worms != 0;
        g_machine.game_argument = game_argument(start.mode, start.players);
        run.has_game_argument = true;
        run.game_argument = g_machine.game_argument;
    }
    std::string table;
    for (const auto& entry : g_machine.game.machines) {
        table += (table.empty() ? "" : "; ") + describe_machine(entry);
    }
    say("the game begins: " + table + "; input delay " +
        std::to_string(g_machine.game.input_delay) + " frames" +
        (net.lockstep ? ", lockstep" : ", rollback"));

    // Made as late as possible: the driver's schedule for real-time frames starts at its
    // construction, so time spent waiting for machines must not count.
    g_machine.driver = make_driver();
    runner::FrontEnd front_end;
    front_end.keys = play_frame;
    front_end.finish = finish_machine;
    // Under rollback a frame just played may still be corrected, so the trace takes its rows from
    // the final stops. In lockstep a played frame already rests on everyone's keys, and the hook
    // stays unset.
    if (g_machine.driver->rollback()) front_end.take_trace_rows = take_final_rows;
    return runner::play_run(run, front_end);
}

}  // namespace netplay
