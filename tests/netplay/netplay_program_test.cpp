// tarvelix-headless as several machines of one game on the loopback interface, each in its
// own scratch directory with the same small data files: the machines' traces and pictures
// equal each other and one run of the merged keys, through a relay that loses, delays,
// reorders and duplicates too; machines killed, a host that goes, wrong passwords and data
// files, and a flood of garbage at the host's port.
#include <arpa/inet.h>
#include <enet/enet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/file_bytes.h"
#include "support/udp_relay.h"

namespace {

using test_files::read_file;
using test_files::write_file;
using Clock = std::chrono::steady_clock;

constexpr int kEnded = 3;  // the exit status of a machine whose game ended early

// One machine's key script: frame to the keys typed in it.
using Script = std::map<long, std::string>;

std::string script_text(const Script& script) {
    std::string text;
    for (const auto& [frame, keys] : script) {
        text += std::to_string(frame);
        for (const char key : keys) text += std::string(" ") + key;
        text += "\n";
    }
    return text;
}

// The keys every machine reads, worked out from the machines' scripts the way players
// expect: each key moved `delay` frames later, the host's first, then each joiner's in
// join order, each only with the keys of its own worms.
std::string merged_script(const std::vector<std::pair<Script, std::string>>& machines, long delay) {
    std::map<long, std::string> merged;
    for (const auto& [script, own_keys] : machines) {
        for (const auto& [frame, keys] : script) {
            for (const char key : keys) {
                if (own_keys.find(key) != std::string::npos) merged[frame + delay] += key;
            }
        }
    }
    Script as_script(merged.begin(), merged.end());
    return script_text(as_script);
}

class NetplayGame : public ::testing::Test {
  protected:
    void SetUp() override {
        char scratch[] = "/tmp/tarvelix-netplay-XXXXXX";
        ASSERT_NE(mkdtemp(scratch), nullptr);
        dir_ = scratch;
    }

    void TearDown() override {
        for (const auto& [name, pid] : running_) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        std::filesystem::remove_all(dir_);
    }

    // The scratch directory of a machine, with the four data files (a font whose glyphs are
    // a dot, two palettes, a 2 x 2 title picture).
    std::string machine_dir(const std::string& name) {
        const std::string dir = dir_ + "/" + name;
        if (std::filesystem::exists(dir)) return dir;
        std::filesystem::create_directory(dir);
        std::string font(2016, '\0');
        for (int code = 33; code <= 255; ++code) font[(code - 32) * 9 + 1] = 1;
        write_file(dir + "/fontcmca.dat", font);
        std::string palette(768, '\0');
        for (int i = 0; i < 768; ++i) palette[i] = static_cast<char>(i % 64);
        write_file(dir + "/default.pal", palette);
        for (int i = 0; i < 768; ++i) palette[i] = static_cast<char>(63 - i % 64);
        write_file(dir + "/creator.pal", palette);
        write_file(dir + "/creator", std::string("\x02\x00\x02\x00\x0A\x0B\x0C\x0D", 8));
        return dir;
    }

    std::string in(const std::string& name, const std::string& file) {
        return machine_dir(name) + "/" + file;
    }

    // Starts tarvelix-headless as machine `name`, in its directory, its output in
    // out.txt and err.txt there.
    void start(const std::string& name, const std::vector<std::string>& arguments) {
        const std::string dir = machine_dir(name);
        const pid_t child = fork();
        if (child == 0) {
            if (chdir(dir.c_str()) != 0) _exit(126);
            const int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || err < 0) _exit(126);
            dup2(out, 1);
            dup2(err, 2);
            std::vector<char*> argv = {const_cast<char*>(TARVELIX_HEADLESS_PROGRAM)};
            for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        running_[name] = child;
    }

    // The exit status of machine `name`, or -1 when it ran past the timeout (then killed).
    int finish(const std::string& name, int timeout_s = 60) {
        const pid_t pid = running_.at(name);
        const auto deadline = Clock::now() + std::chrono::seconds(timeout_s);
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                running_.erase(name);
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        running_.erase(name);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void kill_machine(const std::string& name) {
        kill(running_.at(name), SIGKILL);
        finish(name);
    }

    std::string err(const std::string& name) { return read_file(in(name, "err.txt")); }

    // Waits until `file` of machine `name` exists; false after the timeout.
    bool wait_for_file(const std::string& name, const std::string& file, int timeout_s = 30) {
        const auto deadline = Clock::now() + std::chrono::seconds(timeout_s);
        while (!std::filesystem::exists(in(name, file))) {
            if (Clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // The number written right after the first `prefix` in text, or -1.
    static long number_after(const std::string& text, const std::string& prefix) {
        const std::size_t at = text.find(prefix);
        if (at == std::string::npos) return -1;
        std::size_t end = at + prefix.size();
        long number = 0;
        bool digits = false;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
            number = number * 10 + (text[end++] - '0');
            digits = true;
        }
        return digits ? number : -1;
    }

    // The port the host says it listens on.
    std::string host_port(const std::string& name) {
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (Clock::now() < deadline) {
            const long port = number_after(err(name), "hosting on UDP port ");
            if (port >= 0) return std::to_string(port);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ADD_FAILURE() << "the host named no port: " << err(name);
        return "0";
    }

    long input_delay(const std::string& name) { return number_after(err(name), "input delay "); }

    // From the line "... last frame L; W of F frames waited ...".
    long frames_waited(const std::string& name) {
        const std::string said = err(name);
        const std::size_t line = said.find("last frame ");
        if (line == std::string::npos) return -1;
        return number_after(said.substr(line), "; ");
    }

    long last_frame(const std::string& name) { return number_after(err(name), "last frame "); }

    long longest_wait_ms(const std::string& name) {
        return number_after(err(name), "waited (longest ");
    }

    // Plays `keys` alone with tarvelix-headless ARG --frames FRAMES, writing t.csv and the
    // shots asked for in machine `name`'s directory; its exit status.
    int play_alone(const std::string& name, const std::string& argument, const std::string& keys,
                   long frames, const std::vector<std::string>& more = {}) {
        write_file(in(name, "merged.keys"), keys);
        std::vector<std::string> arguments = {
            argument,  "--keys", "merged.keys", "--frames", std::to_string(frames),
            "--trace", "t.csv"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        start(name, arguments);
        return finish(name);
    }

    std::string trace(const std::string& name) { return read_file(in(name, "t.csv")); }

    // The frame of a trace's last row.
    static long last_traced_frame(const std::string& text) {
        const std::size_t line = text.rfind('\n', text.size() >= 2 ? text.size() - 2 : 0);
        return line == std::string::npos ? -1 : number_after(text.substr(line), "\n");
    }

    std::string dir_;
    std::map<std::string, pid_t> running_;
};

const Script kHostKeys = {{2, "q"}, {9, "q"}, {10, "w"}, {31, "w"}, {36, "q"}};
const Script kFirstKeys = {{2, "z"}, {5, "x"}, {9, "x"}, {10, "q"}, {40, "z"}};
const Script kSecondKeys = {{3, "c"}, {4, "nv"}, {9, "m"}, {20, "c"}, {33, "n"}};

// Host: worm 1. First joiner: worm 2 (its q is worm 1's and stays home). Second joiner:
// worms 3 and 4. The host's Escape in frame 50 ends the game in frame 50 + the delay.
TEST_F(NetplayGame, ThreeMachinesPlayTheGameOfTheMergedKeys) {
    write_file(in("host", "keys"), script_text(kHostKeys) + "50 esc\n");
    write_file(in("first", "keys"), script_text(kFirstKeys));
    write_file(in("second", "keys"), script_text(kSecondKeys));
    const std::vector<std::string> outputs = {"--keys", "keys",   "--trace",
                                              "t.csv",  "--shot", "45:shot.raw"};
    std::vector<std::string> host = {"04", "--host",        "0", "--lockstep", "--peers",
                                     "2",  "--input-delay", "4", "--record",   "record.keys"};
    host.insert(host.end(), outputs.begin(), outputs.end());
    start("host", host);
    const std::string address = "127.0.0.1:" + host_port("host");
    std::vector<std::string> first = {"--join", address, "--lockstep"};
    first.insert(first.end(), outputs.begin(), outputs.end());
    start("first", first);
    ASSERT_TRUE(wait_for_file("first", "err.txt"));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // join order: first, second
    std::vector<std::string> second = {"--join", address, "--lockstep", "--worms", "3,4"};
    second.insert(second.end(), outputs.begin(), outputs.end());
    start("second", second);
    ASSERT_EQ(finish("host"), 0) << err("host");
    ASSERT_EQ(finish("first"), 0) << err("first");
    ASSERT_EQ(finish("second"), 0) << err("second");
    EXPECT_EQ(input_delay("host"), 4);
    EXPECT_EQ(input_delay("second"), 4);
    EXPECT_NE(err("host").find("machine 3 (worms 3, 4)"), std::string::npos) << err("host");

    EXPECT_EQ(trace("first"), trace("host"));
    EXPECT_EQ(trace("second"), trace("host"));
    EXPECT_EQ(read_file(in("first", "shot.raw")), read_file(in("host", "shot.raw")));
    EXPECT_EQ(read_file(in("second", "shot.raw")), read_file(in("host", "shot.raw")));

    const std::string merged =
        merged_script({{kHostKeys, "qw"}, {kFirstKeys, "zx"}, {kSecondKeys, "cvnm"}}, 4);
    ASSERT_EQ(play_alone("alone", "04", merged, 53, {"--shot", "45:shot.raw"}), 0);
    EXPECT_EQ(trace("alone"), trace("host"));
    EXPECT_EQ(read_file(in("alone", "shot.raw")), read_file(in("host", "shot.raw")));
    // The trace ends in frame 54, the Escape's, on every machine.
    EXPECT_NE(trace("host").find("\n54,7,"), std::string::npos);
    EXPECT_EQ(trace("host").find("\n55,0,"), std::string::npos);
}

// The same game through a relay that loses 10% of the datagrams, delays them 40 +- 30 ms,
// holds some back behind later ones and sends some twice, with the delay chosen from the
// measured round trip.
TEST_F(NetplayGame, ThroughALossyJitteryRelayTheGameIsTheSame) {
    write_file(in("host", "keys"), script_text(kHostKeys));
    write_file(in("first", "keys"), script_text(kFirstKeys));
    write_file(in("second", "keys"), script_text(kSecondKeys));
    start("host", {"04", "--host", "0", "--lockstep", "--peers", "2", "--frames", "300", "--keys",
                   "keys", "--trace", "t.csv", "--record", "record.keys"});
    const int port = std::stoi(host_port("host"));
    test_relay::Impairment impairment;
    impairment.loss = 0.10;
    impairment.delay_ms = 40;
    impairment.jitter_ms = 30;
    impairment.reorder = 0.05;
    impairment.duplicate = 0.05;
    test_relay::UdpRelay relay;
    std::string error;
    ASSERT_TRUE(relay.start(static_cast<std::uint16_t>(port), impairment, &error)) << error;
    const std::string address = "127.0.0.1:" + std::to_string(relay.port());
    start("first", {"--join", address, "--lockstep", "--keys", "keys", "--trace", "t.csv"});
    ASSERT_TRUE(wait_for_file("first", "err.txt"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    start("second", {"--join", address, "--lockstep", "--worms", "3,4", "--keys", "keys", "--trace",
                     "t.csv"});
    ASSERT_EQ(finish("host", 120), 0) << err("host");
    ASSERT_EQ(finish("first", 30), 0) << err("first");
    ASSERT_EQ(finish("second", 30), 0) << err("second");
    relay.stop();

    const long delay = input_delay("host");
    EXPECT_GE(delay, 7);  // round trips of 20 to 140 ms
    EXPECT_EQ(input_delay("first"), delay);
    EXPECT_EQ(trace("first"), trace("host"));
    EXPECT_EQ(trace("second"), trace("host"));
    const std::string merged =
        merged_script({{kHostKeys, "qw"}, {kFirstKeys, "zx"}, {kSecondKeys, "cvnm"}}, delay);
    ASSERT_EQ(play_alone("alone", "04", merged, 300), 0);
    EXPECT_EQ(trace("alone"), trace("host"));
    // Headless machines run as fast as the keys come, so the game waits on the network.
    EXPECT_GT(frames_waited("host"), 0) << err("host");
    EXPECT_GT(frames_waited("first"), 0) << err("first");
    // A frame lost with all its copies is asked for again, so no wait comes near the
    // 5 s after which a silent machine is dropped.
    for (const char* machine : {"host", "first", "second"}) {
        EXPECT_GE(longest_wait_ms(machine), 0) << err(machine);
        EXPECT_LT(longest_wait_ms(machine), 2000) << err(machine);
    }
    const test_relay::RelayCounts counts = relay.counts();
    EXPECT_GT(counts.lost, 0);
    EXPECT_GT(counts.duplicated, 0);
    EXPECT_GT(counts.held_back, 0);
}

// One joiner is killed in the middle of the game, the other leaves with Escape: the host
// plays on alone, each gone machine's worm without keys from the frame it left.
TEST_F(NetplayGame, KilledAndLeavingMachinesDropOutAndTheHostPlaysOn) {
    write_file(in("host", "keys"), script_text(kHostKeys) + "100 w\n");
    write_file(in("first", "keys"), script_text(kFirstKeys) + "300 z\n");
    write_file(in("second", "keys"), script_text(kSecondKeys) + "60 esc\n70 c\n");
    start("host",
          {"03", "--host", "0", "--lockstep", "--peers", "2", "--frames", "400", "--input-delay",
           "3", "--keys", "keys", "--trace", "t.csv", "--record", "record.keys"});
    const std::string address = "127.0.0.1:" + host_port("host");
    start("first", {"--join", address, "--lockstep", "--keys", "keys", "--shot", "30:at30.raw"});
    ASSERT_TRUE(wait_for_file("first", "err.txt"));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    start("second", {"--join", address, "--lockstep", "--keys", "keys", "--trace", "t.csv"});
    ASSERT_TRUE(wait_for_file("first", "at30.raw"));
    kill_machine("first");
    ASSERT_EQ(finish("second"), 0) << err("second");
    ASSERT_EQ(finish("host"), 0) << err("host");

    const std::string host_said = err("host");
    EXPECT_NE(host_said.find("machine 2 (worm 2) was silent for 5 s and is dropped"),
              std::string::npos)
        << host_said;
    EXPECT_NE(host_said.find("machine 3 (worm 3) left in frame 63"), std::string::npos)
        << host_said;
    EXPECT_NE(err("second").find("leaving the game in frame 60"), std::string::npos);
    // The leaver's trace is the first 60 frames of the host's.
    const std::string host_trace = trace("host");
    const std::string second_trace = trace("second");
    EXPECT_EQ(host_trace.compare(0, second_trace.size(), second_trace), 0);
    EXPECT_NE(second_trace.find("\n60,7,"), std::string::npos);
    EXPECT_EQ(second_trace.find("\n61,0,"), std::string::npos);
    // Nothing the host played is lost: its record plays the same game alone, without the
    // leaver's key of frame 70 and the killed machine's of frame 300.
    const std::string record = read_file(in("host", "record.keys"));
    EXPECT_EQ(record.find("\n73 c\n"), std::string::npos) << record;
    EXPECT_EQ(record.find("\n303 z\n"), std::string::npos) << record;
    ASSERT_EQ(play_alone("alone", "03", record, 400), 0);
    EXPECT_EQ(trace("alone"), host_trace);
}

// The host is killed in the middle of the game: the joiners end with a message, their
// traces complete up to the frame they reached, each equal to its own record played alone.
TEST_F(NetplayGame, AHostThatGoesEndsTheGameEverywhere) {
    write_file(in("host", "keys"), script_text(kHostKeys));
    write_file(in("first", "keys"), script_text(kFirstKeys));
    start("host", {"--host", "0", "--peers", "1", "--frames", "5000", "--input-delay", "2",
                   "--keys", "keys", "--shot", "40:at40.raw"});
    start("first", {"--join", "127.0.0.1:" + host_port("host"), "--keys", "keys", "--trace",
                    "t.csv", "--record", "record.keys"});
    ASSERT_TRUE(wait_for_file("host", "at40.raw"));
    kill_machine("host");
    ASSERT_EQ(finish("first"), kEnded) << err("first");
    // A killed host says no goodbye: the joiner cannot know whether it left or the network
    // failed, and says what it knows.
    EXPECT_NE(err("first").find("nothing was heard from the host for 5 s"), std::string::npos)
        << err("first");
    // The trace holds the frames whose keys every machine had (rollback plays on beyond).
    const long last = last_traced_frame(trace("first"));
    ASSERT_GT(last, 30);
    ASSERT_EQ(play_alone("alone", "02", read_file(in("first", "record.keys")), last - 1), 0);
    EXPECT_EQ(trace("alone"), trace("first"));
}

// SIGTERM ends the host's part as its Escape would: the game ends on every machine, the
// host writes its trace and record and exits as a process ended by the signal. Before, it
// exited 143 at once without them, and the joiner was left waiting.
TEST_F(NetplayGame, AHostEndedBySigtermEndsTheGameAndWritesItsOutputs) {
    write_file(in("host", "keys"), script_text(kHostKeys));
    write_file(in("first", "keys"), script_text(kFirstKeys));
    start("host",
          {"--host", "0", "--peers", "1", "--frames", "100000", "--input-delay", "2", "--keys",
           "keys", "--trace", "t.csv", "--record", "record.keys", "--shot", "40:at40.raw"});
    start("first",
          {"--join", "127.0.0.1:" + host_port("host"), "--keys", "keys", "--trace", "t.csv"});
    ASSERT_TRUE(wait_for_file("host", "at40.raw"));
    kill(running_.at("host"), SIGTERM);
    EXPECT_EQ(finish("host"), 128 + SIGTERM) << err("host");
    EXPECT_EQ(finish("first"), 0) << err("first");
    EXPECT_NE(err("host").find("ended by signal 15"), std::string::npos) << err("host");
    const long last = last_frame("host");
    ASSERT_GT(last, 40);
    EXPECT_EQ(trace("first"), trace("host"));
    ASSERT_EQ(play_alone("alone", "02", read_file(in("host", "record.keys")), last), 0);
    EXPECT_EQ(trace("alone"), trace("host"));
}

// A watcher that joins the game begun follows from the host's state: its trace, from the
// state's frame on, is the host's, byte for byte. The host's SIGTERM ends the game.
TEST_F(NetplayGame, AWatcherJoiningMidGameFollowsFromTheHostsState) {
    Script host_keys;
    Script first_keys;
    for (long frame = 5; frame < 20000; frame += 7) host_keys[frame] = "q";
    for (long frame = 3; frame < 20000; frame += 5) first_keys[frame] = "x";
    write_file(in("host", "keys"), script_text(host_keys));
    write_file(in("first", "keys"), script_text(first_keys));
    // Under rollback the host has no confirmed state to give; lockstep has.
    start("host", {"--host", "0", "--peers", "1", "--frames", "100000", "--input-delay", "2",
                   "--lockstep", "--keys", "keys", "--trace", "t.csv", "--shot", "100:at100.raw"});
    const std::string address = "127.0.0.1:" + host_port("host");
    start("first", {"--join", address, "--lockstep", "--keys", "keys", "--trace", "t.csv"});
    ASSERT_TRUE(wait_for_file("host", "at100.raw"));
    start("watcher", {"--watch", address, "--lockstep", "--trace", "t.csv"});
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (err("watcher").find("following the game") == std::string::npos) {
        ASSERT_LT(Clock::now(), deadline) << err("watcher") << err("host");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(running_.at("host"), SIGTERM);
    EXPECT_EQ(finish("host"), 128 + SIGTERM) << err("host");
    EXPECT_EQ(finish("first"), 0) << err("first");
    EXPECT_EQ(finish("watcher"), 0) << err("watcher");
    const long first_frame = number_after(err("watcher"), "host's state of frame ");
    EXPECT_GT(first_frame, 100);
    const std::string host_trace = trace("host");
    const std::string watcher_trace = trace("watcher");
    const std::size_t header = host_trace.find('\n') + 1;
    ASSERT_GT(watcher_trace.size(), header);
    EXPECT_EQ(watcher_trace.substr(0, header), host_trace.substr(0, header));
    const std::string rows = watcher_trace.substr(header);
    ASSERT_GE(host_trace.size(), rows.size() + header);
    EXPECT_EQ(host_trace.substr(host_trace.size() - rows.size()), rows);
    EXPECT_EQ(rows.substr(0, rows.find(',')), std::to_string(first_frame));
}

// A joiner killed is dropped after 5 s of silence; started again with its worm within 30 s
// it comes back from the host's state, and its keys count again from the frame the host
// names.
TEST_F(NetplayGame, AKilledPlayerComesBackToItsWormWithin30Seconds) {
    Script keys;
    for (long frame = 3; frame < 100000; frame += 5) keys[frame] = "z";
    write_file(in("host", "keys"), script_text(kHostKeys));
    write_file(in("first", "keys"), script_text(keys));
    write_file(in("back", "keys"), script_text(keys));
    start("host", {"--host", "0", "--peers", "1", "--frames", "100000", "--input-delay", "2",
                   "--lockstep", "--trace", "t.csv", "--record", "record.keys", "--keys", "keys"});
    const std::string address = "127.0.0.1:" + host_port("host");
    start("first", {"--join", address, "--lockstep", "--keys", "keys", "--shot", "60:at60.raw"});
    ASSERT_TRUE(wait_for_file("first", "at60.raw"));
    kill_machine("first");
    const auto dropped_by = Clock::now() + std::chrono::seconds(20);
    while (err("host").find("was silent for 5 s") == std::string::npos) {
        ASSERT_LT(Clock::now(), dropped_by) << err("host");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    start("back",
          {"--join", address, "--worms", "2", "--lockstep", "--keys", "keys", "--trace", "t.csv"});
    const auto back_by = Clock::now() + std::chrono::seconds(20);
    while (err("back").find("following the game") == std::string::npos) {
        ASSERT_LT(Clock::now(), back_by) << err("back") << err("host");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // it catches up
    kill(running_.at("host"), SIGTERM);
    EXPECT_EQ(finish("host"), 128 + SIGTERM) << err("host");
    EXPECT_EQ(finish("back"), 0) << err("back");
    const long from = number_after(err("host"), "came back; its keys count from frame ");
    ASSERT_GT(from, 60) << err("host");
    const long dropped = number_after(err("host"), "was silent for 5 s and is dropped in frame ");
    // The record holds worm 2's keys up to its drop and again from that frame on, and none
    // between.
    std::vector<long> z_frames;
    std::istringstream record(read_file(in("host", "record.keys")));
    for (std::string line; std::getline(record, line);) {
        if (line.size() > 2 && line.compare(line.size() - 2, 2, " z") == 0) {
            z_frames.push_back(std::stol(line));
        }
    }
    const auto z_between = [&](long first, long last) {
        return std::count_if(z_frames.begin(), z_frames.end(),
                             [&](long f) { return f >= first && f < last; });
    };
    EXPECT_GT(z_between(0, dropped), 5);
    EXPECT_EQ(z_between(dropped, from), 0);
    EXPECT_GT(z_between(from, from + 10), 0);
    const std::string host_trace = trace("host");
    const std::string back_trace = trace("back");
    const std::size_t header = host_trace.find('\n') + 1;
    const std::string rows = back_trace.substr(header);
    ASSERT_FALSE(rows.empty());
    ASSERT_GE(host_trace.size(), rows.size() + header);
    EXPECT_EQ(host_trace.substr(host_trace.size() - rows.size()), rows);
}

struct Refusal {
    const char* name;
    std::vector<std::string> host_options;
    std::vector<std::string> join_options;
    bool other_palette;  // the joiner's default.pal differs
    const char* message;
};

// Cases print as their names, so that test names are the same in every build.
void PrintTo(const Refusal& c, std::ostream* out) {
    *out << c.name;
}

class RefusedMachine : public NetplayGame, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusedMachine, EndsWithTheReasonAndTheHostWaitsOn) {
    const Refusal& c = GetParam();
    write_file(in("host", "secret"), "swordfish\n");
    write_file(in("joiner", "secret"), "swordfisk\n");
    if (c.other_palette) write_file(in("joiner", "default.pal"), std::string(768, '\x01'));
    std::vector<std::string> host = {"--host", "0", "--peers", "1"};
    host.insert(host.end(), c.host_options.begin(), c.host_options.end());
    start("host", host);
    std::vector<std::string> joiner = {"--join", "127.0.0.1:" + host_port("host")};
    joiner.insert(joiner.end(), c.join_options.begin(), c.join_options.end());
    start("joiner", joiner);
    EXPECT_EQ(finish("joiner"), kEnded);
    EXPECT_NE(err("joiner").find(c.message), std::string::npos) << err("joiner");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_NE(err("host").find("refused a machine at 127.0.0.1"), std::string::npos) << err("host");
    EXPECT_EQ(waitpid(running_.at("host"), nullptr, WNOHANG), 0);  // still waiting
    for (const std::string& said : {err("host"), err("joiner")}) {
        EXPECT_EQ(said.find("swordfis"), std::string::npos) << said;
    }
}

INSTANTIATE_TEST_SUITE_P(
    NetplayGame, RefusedMachine,
    ::testing::Values(Refusal{"WrongPassword",
                              {"--password-file", "secret"},
                              {"--password-file", "secret"},
                              false,
                              "the host refused the join: wrong password"},
                      Refusal{
                          "OtherDataFile",
                          {},
                          {},
                          true,
                          "the host refused the join: the data files (fontcmca.dat, default.pal, "
                          "creator.pal, creator) differ from the host's"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// Before, the merged keys at the end replaced the key script they were played from.
TEST_F(NetplayGame, AnOutputOverAnInputOrAnotherOutputIsRefusedBeforeAnythingStarts) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--record", "k.keys"},
         "--record k.keys is the same file as --keys k.keys, which it would overwrite"},
        {{"--mismatch-keys", "./k.keys"},
         "--mismatch-keys ./k.keys is the same file as --keys k.keys"},
        {{"--trace", "t.csv", "--record", "t.csv"},
         "--record t.csv is the same file as --trace t.csv"},
        {{"--password-file", "pw", "--record", "pw"},
         "--record pw is the same file as --password-file pw, which it would overwrite"},
    };
    write_file(in("host", "k.keys"), "1 q\n");
    write_file(in("host", "pw"), "secret\n");
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"--host", "0", "--peers", "1", "--keys", "k.keys"};
        arguments.insert(arguments.end(), c.first.begin(), c.first.end());
        start("host", arguments);
        EXPECT_EQ(finish("host"), 2) << c.second;
        EXPECT_NE(err("host").find(c.second), std::string::npos) << err("host");
    }
    EXPECT_EQ(read_file(in("host", "k.keys")), "1 q\n");
    EXPECT_EQ(read_file(in("host", "pw")), "secret\n");
}

TEST_F(NetplayGame, APasswordOnTheCommandLineIsRefusedBeforeAnythingStarts) {
    start("host", {"--host", "0", "--peers", "1", "--password", "swordfish"});
    EXPECT_EQ(finish("host"), 2);
    EXPECT_NE(err("host").find("--password-file FILE"), std::string::npos) << err("host");
    EXPECT_EQ(err("host").find("swordfish"), std::string::npos) << err("host");
}

TEST_F(NetplayGame, ComputerWormsAreRefusedAcrossMachines) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--host", "0", "--peers", "1", "--bots", "2"},
          std::vector<std::string>{"--join", "127.0.0.1:1", "--bots=1:easy"}}) {
        start("host", arguments);
        EXPECT_EQ(finish("host"), 2) << arguments[0];
        EXPECT_NE(err("host").find("--bots cannot be used across machines"), std::string::npos)
            << err("host");
    }
}

// Random datagrams at the host's port, and a stranger that connects through ENet and sends
// random messages, all through the lobby and the game: the game is the same as without, for
// the joiner and for a machine that watches.
TEST_F(NetplayGame, AFloodOfGarbageAtTheHostChangesNothing) {
    write_file(in("host", "keys"), script_text(kHostKeys));
    write_file(in("first", "keys"), script_text(kFirstKeys));
    start("host", {"--host", "0", "--lockstep", "--peers", "2", "--frames", "200", "--input-delay",
                   "3", "--keys", "keys", "--trace", "t.csv", "--record", "record.keys"});
    const int port = std::stoi(host_port("host"));
    std::atomic<bool> stop{false};
    std::atomic<long> stranger_sent{0};
    std::thread flood([&] {
        std::mt19937 random(7);
        const int raw = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(static_cast<std::uint16_t>(port));
        ENetHost* stranger = enet_host_create(nullptr, 1, 2, 0, 0);
        ENetAddress address;
        enet_address_set_host(&address, "127.0.0.1");
        address.port = static_cast<enet_uint16>(port);
        ENetPeer* peer = enet_host_connect(stranger, &address, 2, 0);
        bool connected = false;
        std::vector<std::uint8_t> bytes;
        for (int round = 0; round < 4000 && !stop; ++round) {
            bytes.resize(random() % 700);
            for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
            sendto(raw, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
            if (connected && !bytes.empty()) {
                ENetPacket* packet = enet_packet_create(
                    bytes.data(), bytes.size(), round % 2 == 0 ? ENET_PACKET_FLAG_RELIABLE : 0);
                // A packet ENet would not take (the host has let the stranger go) is ours.
                if (enet_peer_send(peer, static_cast<enet_uint8>(round % 2), packet) == 0) {
                    ++stranger_sent;
                } else {
                    enet_packet_destroy(packet);
                }
            }
            ENetEvent event;
            while (enet_host_service(stranger, &event, 0) > 0) {
                if (event.type == ENET_EVENT_TYPE_CONNECT) connected = true;
                if (event.type == ENET_EVENT_TYPE_DISCONNECT) connected = false;
                if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        enet_host_destroy(stranger);
        close(raw);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    start("first", {"--join", "127.0.0.1:" + std::to_string(port), "--lockstep", "--keys", "keys",
                    "--trace", "t.csv"});
    start("watcher",
          {"--watch", "127.0.0.1:" + std::to_string(port), "--lockstep", "--trace", "t.csv"});
    const int host_status = finish("host");
    const int first_status = finish("first");
    const int watcher_status = finish("watcher");
    stop = true;
    flood.join();
    ASSERT_EQ(host_status, 0) << err("host");
    ASSERT_EQ(first_status, 0) << err("first");
    ASSERT_EQ(watcher_status, 0) << err("watcher");
    EXPECT_GT(stranger_sent.load(), 0);
    EXPECT_GT(number_after(err("host"), "dropped messages: "), 0) << err("host");
    EXPECT_EQ(trace("first"), trace("host"));
    EXPECT_EQ(trace("watcher"), trace("host"));
    const std::string merged = merged_script({{kHostKeys, "qw"}, {kFirstKeys, "zx"}}, 3);
    ASSERT_EQ(play_alone("alone", "02", merged, 200), 0);
    EXPECT_EQ(trace("alone"), trace("host"));
}

// --help names the options across machines too, with no --host, --join or --watch given.
TEST_F(NetplayGame, HelpListsTheOptionsAcrossMachines) {
    start("help", {"--help"});
    ASSERT_EQ(finish("help"), 0) << err("help");
    const std::string help = read_file(in("help", "out.txt"));
    for (const char* option : {"--keys", "--host", "--join", "--watch", "--input-delay",
                               "--max-rollback", "--lockstep", "--real-time", "--record"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option << " in\n" << help;
    }
}

// Rollback through a relay for each joiner, with the round trip, a quarter of it as jitter,
// and the loss of each case: every machine's trace (its frames once every machine's keys
// are known) is the same, and the same as one run of the merged keys and of the host's
// record; the input delay follows the round trip.
struct Link {
    const char* name;
    double round_trip_ms;
    double loss;
};

void PrintTo(const Link& c, std::ostream* out) {
    *out << c.name;
}

class RollbackGame : public NetplayGame, public ::testing::WithParamInterface<Link> {};

TEST_P(RollbackGame, EveryMachinePlaysTheConfirmedGameOfTheMergedKeys) {
    const Link link = GetParam();
    const long frames = 250;
    write_file(in("host", "keys"), script_text(kHostKeys));
    write_file(in("first", "keys"), script_text(kFirstKeys));
    write_file(in("second", "keys"), script_text(kSecondKeys));
    start("host", {"04", "--host", "0", "--peers", "2", "--frames", std::to_string(frames),
                   "--keys", "keys", "--trace", "t.csv", "--record", "record.keys"});
    const int port = std::stoi(host_port("host"));
    test_relay::Impairment impairment;
    impairment.loss = link.loss;
    impairment.delay_ms = link.round_trip_ms / 2;
    impairment.jitter_ms = link.round_trip_ms / 8;
    test_relay::UdpRelay relays[2];
    std::string error;
    for (int i = 0; i < 2; ++i) {
        impairment.seed = static_cast<std::uint32_t>(i + 1);
        ASSERT_TRUE(relays[i].start(static_cast<std::uint16_t>(port), impairment, &error)) << error;
    }
    start("first", {"--join", "127.0.0.1:" + std::to_string(relays[0].port()), "--keys", "keys",
                    "--trace", "t.csv"});
    ASSERT_TRUE(wait_for_file("first", "err.txt"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    start("second", {"--join", "127.0.0.1:" + std::to_string(relays[1].port()), "--worms", "3,4",
                     "--keys", "keys", "--trace", "t.csv"});
    ASSERT_EQ(finish("host", 60), 0) << err("host");
    ASSERT_EQ(finish("first", 30), 0) << err("first");
    ASSERT_EQ(finish("second", 30), 0) << err("second");

    const long delay = input_delay("host");
    EXPECT_EQ(delay, link.round_trip_ms <= 25 ? 0 : 2) << err("host");
    EXPECT_EQ(input_delay("first"), delay);
    EXPECT_NE(err("host").find(", rollback"), std::string::npos) << err("host");
    EXPECT_EQ(trace("first"), trace("host"));
    EXPECT_EQ(trace("second"), trace("host"));
    EXPECT_EQ(last_traced_frame(trace("host")), frames + 1);
    const std::string merged =
        merged_script({{kHostKeys, "qw"}, {kFirstKeys, "zx"}, {kSecondKeys, "cvnm"}}, delay);
    ASSERT_EQ(play_alone("alone", "04", merged, frames), 0);
    EXPECT_EQ(trace("alone"), trace("host"));
    ASSERT_EQ(play_alone("recorded", "04", read_file(in("host", "record.keys")), frames), 0);
    EXPECT_EQ(trace("recorded"), trace("host"));
    // The joiners' keys reach the host late, so the host corrected its guesses.
    EXPECT_GT(number_after(err("host"), "rollback: "), 0) << err("host");
}

INSTANTIATE_TEST_SUITE_P(
    Links, RollbackGame,
    ::testing::Values(Link{"RoundTrip20Loss5", 20, 0.05}, Link{"RoundTrip100Loss5", 100, 0.05},
                      Link{"RoundTrip200Loss5", 200, 0.05}, Link{"RoundTrip100Loss20", 100, 0.20}),
    [](const ::testing::TestParamInfo<Link>& info) { return std::string(info.param.name); });

}  // namespace
