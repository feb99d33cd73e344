// The netplay benchmark of whole machines: tarvelix-headless as a host and two joiners play the
// real game at 70 frames a second, each joiner behind a relay on the loopback interface with
// the round trip asked for, a quarter of it as jitter, and the loss asked for; each player
// turns in one frame of ten. Lockstep (--lockstep --real-time) and rollback run side by side
// for every round trip, and the table gives for each: the input delay, the share of frames
// that waited, rollbacks a second, frames played again (mean and most), the longest frame of
// rollback, and the processor time a frame costs on each machine.
// Usage: tarvelix_netplay_machines_bench PROGRAM DATA_DIR FRAMES LOSS ROUND_TRIP_MS...
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "netplay/lockstep.h"
#include "support/udp_relay.h"

namespace {

// Runs real processes and learns about them from their exit status and their standard error, which
// goes to files in a temporary directory. Main turns every round trip into two Run records and
// gives each a thread, where play writes the key files, starts the host, polls its log for the
// port and starts the joiners behind their relays. When the machines have exited, their logs are
// kept in the Run, and print_row cuts the figures out by the text in front of them. Each thread
// writes only to its own Run, so no lock is needed.
constexpr int kMachines = 3;
// Both tables are indexed by machine, the host being 0: machine 1 turns with z and x.
const char kLeft[kMachines] = {'q', 'z', 'c'};
const char kRight[kMachines] = {'w', 'x', 'v'};

struct MachineResult {
    // Stays -1 if play gives up before waiting for the machine, and is also -1 if a signal ended
    // it.
    int status = -1;
    std::string said;
};

struct Run {
    double round_trip_ms = 0;
    bool lockstep = false;
    MachineResult machines[kMachines];
    std::string error;
};

// A file that does not exist yet reads as an empty string, which lets play poll the host's log
// before the host has created it.
std::string read_all(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A player's keys: one turn in ten frames, left or right.
void write_keys(const std::string& path, int machine, long frames) {
    // The seed depends on the machine alone (1, 7920 and 15839), so for a given frame count a
    // machine gets the same turns in lockstep and rollback and at every round trip.
    std::mt19937 random(static_cast<unsigned>(machine) * 7919u + 1u);
    std::ofstream out(path);
    for (long frame = 2; frame < frames; ++frame) {
        if (random() % 10 != 0) continue;
        out << frame << ' ' << (random() % 2 ? kLeft[machine] : kRight[machine]) << '\n';
    }
}

// Returns the child's process id to the caller, which has to wait for it. In the child, a failed
// setup exits with 126 and a failed execv with 127, and these codes later show up in the table.
pid_t start(const std::string& program, const std::string& data_dir, const std::string& err,
            const std::vector<std::string>& arguments) {
    const pid_t child = fork();
    if (child != 0) return child;
    // The directory changes before the program is executed, so a relative program path counts from
    // data_dir. The log path is absolute and is not affected.
    if (chdir(data_dir.c_str()) != 0) _exit(126);
    const int out = open("/dev/null", O_WRONLY);
    const int log = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || log < 0) _exit(126);
    dup2(out, 1);
    dup2(log, 2);
    // execv wants a null-terminated array of non-const pointers but does not change the strings,
    // hence the casts.
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only if execv failed. _exit leaves the stdio buffers copied from the parent
    // unflushed, so nothing is printed twice.
    _exit(127);
}

// Reads the whole number after the first occurrence of prefix: "input delay 3" with the prefix
// "input delay " gives 3. A missing prefix gives -1, which play takes as "not yet" and print_row
// prints as it is.
long number_after(const std::string& text, const std::string& prefix) {
    const std::size_t at = text.find(prefix);
    if (at == std::string::npos) return -1;
    return std::atol(text.c_str() + at + prefix.size());
}

double decimal_after(const std::string& text, const std::string& prefix) {
    const std::size_t at = text.find(prefix);
    if (at == std::string::npos) return -1;
    return std::atof(text.c_str() + at + prefix.size());
}

void play(const std::string& program, const std::string& data_dir, const std::string& scratch,
          long frames, double loss, Run* run) {
    // The mode is part of the name because both modes of a round trip run at once in the same
    // directory: 50 gives 50-lockstep and 50-rollback.
    const std::string name = scratch + "/" + std::to_string(static_cast<int>(run->round_trip_ms)) +
                             (run->lockstep ? "-lockstep" : "-rollback");
    std::vector<std::string> mode;
    if (run->lockstep) mode = {"--lockstep", "--real-time"};
    for (int m = 0; m < kMachines; ++m)
        write_keys(name + "-" + std::to_string(m) + ".keys", m, frames);
    // Only the host is told the number of frames. In rollback mode no flag is added for host or
    // joiners.
    std::vector<std::string> host = {
        "03",     "--host",        "0", "--peers", "2", "--frames", std::to_string(frames),
        "--keys", name + "-0.keys"};
    host.insert(host.end(), mode.begin(), mode.end());
    pid_t pids[kMachines];
    pids[0] = start(program, data_dir, name + "-0.err", host);
    long port = -1;
    // The port is known only from the host's own message, so the log is read again every 5 ms, up
    // to 3000 times, which is at least 15 seconds.
    for (int tries = 0; tries < 3000 && port < 0; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        port = number_after(read_all(name + "-0.err"), "hosting on UDP port ");
    }
    if (port < 0) {
        run->error = "the host named no port";
        kill(pids[0], SIGKILL);
        // Waiting after the kill collects the process, so no zombie is left behind.
        waitpid(pids[0], nullptr, 0);
        return;
    }
    // Declared outside the loop so that the relays live until the machines have exited.
    test_relay::UdpRelay relays[kMachines - 1];
    for (int j = 0; j < kMachines - 1; ++j) {
        test_relay::Impairment impairment;
        impairment.loss = loss;
        // A round trip crosses the relay twice, so each direction gets half: 100 ms becomes a
        // delay of 50 ms with 12.5 ms of jitter.
        impairment.delay_ms = run->round_trip_ms / 2;
        impairment.jitter_ms = run->round_trip_ms / 8;
        // At 50 ms the joiners' seeds are 501 and 502, the same in both modes, so the two modes
        // face equally seeded relays.
        impairment.seed = static_cast<std::uint32_t>(run->round_trip_ms * 10) + 1 + j;
        if (!relays[j].start(static_cast<std::uint16_t>(port), impairment, &run->error)) return;
        std::vector<std::string> joiner = {"--join",
                                           "127.0.0.1:" + std::to_string(relays[j].port()),
                                           "--keys", name + "-" + std::to_string(j + 1) + ".keys"};
        joiner.insert(joiner.end(), mode.begin(), mode.end());
        pids[j + 1] = start(program, data_dir, name + "-" + std::to_string(j + 1) + ".err", joiner);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // join order
    }
    for (int m = 0; m < kMachines; ++m) {
        int status = 0;
        // Blocks without a time limit until the machine exits. The log is read only afterwards,
        // when it is complete.
        waitpid(pids[m], &status, 0);
        run->machines[m].status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run->machines[m].said = read_all(name + "-" + std::to_string(m) + ".err");
    }
}

void print_row(const Run& run, double loss) {
    const char* mode = run.lockstep ? "lockstep" : "rollback";
    if (!run.error.empty()) {
        std::printf("| %.0f ms | %s | failed: %s |\n", run.round_trip_ms, mode, run.error.c_str());
        return;
    }
    const std::string& host = run.machines[0].said;
    const long delay = number_after(host, "input delay ");
    std::string waited, rollbacks, replayed, longest, cpu;
    char cell[64];
    for (int m = 0; m < kMachines; ++m) {
        const std::string& said = run.machines[m].said;
        const std::string sep = m == 0 ? "" : " / ";
        // A failed machine shows its exit status in the waited cell and is left out of the other
        // cells, which then hold fewer than three figures.
        if (run.machines[m].status != 0) {
            waited += sep + "exit " + std::to_string(run.machines[m].status);
            continue;
        }
        // The prefixes "; " and " of " are too short to search for in the whole log, so the search
        // starts at "last frame ". If "; 12 of 1000" follows, the cell says 1.20%; without such a
        // line it says -1.00%.
        const std::size_t line = said.find("last frame ");
        const std::string rest = line == std::string::npos ? "" : said.substr(line);
        const double w = static_cast<double>(number_after(rest, "; "));
        const double f = static_cast<double>(number_after(rest, " of "));
        std::snprintf(cell, sizeof cell, "%.2f%%", f > 0 ? 100 * w / f : -1);
        waited += sep + cell;
        std::snprintf(cell, sizeof cell, "%.3f", decimal_after(said, "processor time: "));
        cpu += sep + cell;
        if (run.lockstep) continue;
        // These figures are searched for in the whole log and the first match counts, so a change
        // to the program's wording turns them into -1.
        std::snprintf(cell, sizeof cell, "%.1f", decimal_after(said, "rollbacks ("));
        rollbacks += sep + cell;
        std::snprintf(cell, sizeof cell, "%.2f, %ld", decimal_after(said, "played again ("),
                      number_after(said, "at most "));
        replayed += sep + cell;
        std::snprintf(cell, sizeof cell, "%.1f, %.1f", decimal_after(said, "frame's rollback "),
                      decimal_after(said, "processor time ("));
        longest += sep + cell;
    }
    // The delay is also given in milliseconds: at 70 frames a second, 3 frames are about 43 ms.
    std::printf("| %.0f ms | %.0f ms, %.0f%% | %s | %ld (%.0f ms) | %s | %s | %s | %s | %s |\n",
                run.round_trip_ms, run.round_trip_ms / 4, loss * 100, mode, delay,
                static_cast<double>(delay) * netplay::kFrameMs, waited.c_str(),
                run.lockstep ? "-" : rollbacks.c_str(), run.lockstep ? "-" : replayed.c_str(),
                run.lockstep ? "-" : longest.c_str(), cpu.c_str());
}

}  // namespace

// Exits with 2 for missing arguments, 1 if the directory could not be made or a machine failed,
// and 0 otherwise.
int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s PROGRAM DATA_DIR FRAMES LOSS ROUND_TRIP_MS...\n", argv[0]);
        return 2;
    }
    const std::string program = argv[1];
    const std::string data_dir = argv[2];
    const long frames = std::atol(argv[3]);
    const double loss = std::atof(argv[4]);
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char scratch[] = "/tmp/tarvelix-netplay-bench-XXXXXX";
    if (mkdtemp(scratch) == nullptr) return 1;
    std::vector<Run> runs;
    for (int i = 5; i < argc; ++i) {
        for (const bool lockstep : {true, false}) {
            Run run;
            run.round_trip_ms = std::atof(argv[i]);
            run.lockstep = lockstep;
            runs.push_back(run);
        }
    }
    // Threads start only when runs is complete, because they hold pointers to its elements and a
    // later push_back could move them.
    std::vector<std::thread> threads;
    for (auto& run : runs) {
        threads.emplace_back([&, r = &run] { play(program, data_dir, scratch, frames, loss, r); });
    }
    for (auto& thread : threads) thread.join();
    std::printf(
        "Each cell with three figures: host / joiner 1 / joiner 2.\n\n"
        "| Round trip | Jitter, loss | Mode | Input delay | Frames waited | Rollbacks a second | "
        "Frames played again (mean, most) | Longest rollback (processor ms, wall ms) | Processor "
        "ms a frame |\n"
        "|---:|---:|---|---:|---:|---:|---:|---:|---:|\n");
    int status = 0;
    for (const Run& run : runs) {
        print_row(run, loss);
        for (const auto& machine : run.machines) {
            // A run that stopped with an error counts here too, since its machines still have
            // status -1.
            if (machine.status != 0) status = 1;
        }
    }
    // KEEP_LOGS keeps what each machine said, for a closer look.
    if (std::getenv("KEEP_LOGS") == nullptr)
        std::filesystem::remove_all(scratch);
    else
        std::printf("\nThe machines' messages: %s\n", scratch);
    return status;
}
