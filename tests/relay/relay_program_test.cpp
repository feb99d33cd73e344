// tarvelix-relay as a program on the loopback interface: three tarvelix-headless machines play
// one game through it to identical traces, the password's handshake passing through; and
// while a game plays, garbage, oversized frames and floods at both of its ports, a thousand
// joins with wrong codes, a room and the relay filled past their bounds: it stays up, the
// game plays on to the same traces, its memory stays bounded and every refusal is counted.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "relay/wire.h"
#include "relay_clients.h"
#include "support/file_bytes.h"

namespace {

using relay::Kind;
using relay_clients::Bytes;
using relay_clients::EnetClient;
using relay_clients::frame;
using relay_clients::metric;
using test_files::read_file;
using test_files::write_file;
using Clock = std::chrono::steady_clock;

// The relay's allowance of messages a second per machine (bytes: 32 times that), its default.
constexpr int kRate = 4000;

std::uint8_t kind(Kind k) {
    return static_cast<std::uint8_t>(k);
}

Bytes join_frame(const std::string& code) {
    return frame(kind(Kind::kJoin), relay::kWireVersion, code);
}

class RelayProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        char scratch[] = "/tmp/tarvelix-relay-XXXXXX";
        ASSERT_NE(mkdtemp(scratch), nullptr);
        dir_ = scratch;
        // Headless machines play flat out, some 18,000 messages a second each on this
        // interface, where a game in real time sends about 300: the rate is raised for them.
        start_process("relay", TARVELIX_RELAY_PROGRAM,
                      {"--port", "0", "--ws-port", "0", "--loopback", "--max-rooms", "4", "--rate",
                       std::to_string(kRate)});
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < deadline && ws_port_ < 0) {
            const std::string said = read_file(in("relay", "err.txt"));
            port_ = number_after(said, "UDP port ");
            ws_port_ = number_after(said, "TCP port ");
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_GT(ws_port_, 0) << read_file(in("relay", "err.txt"));
    }

    void TearDown() override {
        for (const auto& [name, pid] : running_) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        std::filesystem::remove_all(dir_);
    }

    // A machine's folder with four small data files, alike on every machine.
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
        write_file(dir + "/creator.pal", palette);
        write_file(dir + "/creator", std::string("\x02\x00\x02\x00\x0A\x0B\x0C\x0D", 8));
        return dir;
    }

    std::string in(const std::string& name, const std::string& file) {
        return machine_dir(name) + "/" + file;
    }

    void start_process(const std::string& name, const char* program,
                       const std::vector<std::string>& arguments) {
        const std::string dir = machine_dir(name);
        const pid_t child = fork();
        if (child == 0) {
            if (chdir(dir.c_str()) != 0) _exit(126);
            const int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || err < 0) _exit(126);
            dup2(out, 1);
            dup2(err, 2);
            std::vector<char*> argv = {const_cast<char*>(program)};
            for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        running_[name] = child;
    }

    void start(const std::string& name, const std::vector<std::string>& arguments) {
        start_process(name, TARVELIX_HEADLESS_PROGRAM, arguments);
    }

    std::string relay_address() const { return "127.0.0.1:" + std::to_string(port_); }

    // The code the host printed as "room CODE".
    std::string room_of(const std::string& host) {
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < deadline) {
            const std::string said = read_file(in(host, "out.txt"));
            const std::size_t at = said.find("room ");
            if (at != std::string::npos && said.size() >= at + 12 && said[at + 11] == '\n')
                return said.substr(at + 5, 6);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ADD_FAILURE() << "no room: " << read_file(in(host, "err.txt"));
        return "";
    }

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

    // Whether machine `name` has not exited yet (it is left to finish() to collect).
    bool still_running(const std::string& name) const {
        siginfo_t info{};
        return waitid(P_PID, static_cast<id_t>(running_.at(name)), &info,
                      WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == 0;
    }

    bool relay_alive() const { return kill(running_.at("relay"), 0) == 0; }

    long relay_memory_kb() const {
        const std::string status =
            read_file("/proc/" + std::to_string(running_.at("relay")) + "/status");
        return number_after(status, "VmRSS:\t");
    }

    std::string metrics() const { return relay_clients::http_get(ws_port_, "/metrics"); }

    double dropped(const std::string& page, const std::string& reason) const {
        return metric(page, "tarvelix_relay_drops_total{reason=\"" + reason + "\"}");
    }

    static long number_after(const std::string& text, const std::string& prefix) {
        std::size_t at = text.find(prefix);
        if (at == std::string::npos) return -1;
        at += prefix.size();
        while (at < text.size() && text[at] == ' ') ++at;
        long number = 0;
        bool digits = false;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            number = number * 10 + (text[at++] - '0');
            digits = true;
        }
        return digits ? number : -1;
    }

    std::string dir_;
    std::map<std::string, pid_t> running_;
    long port_ = -1;
    long ws_port_ = -1;
};

TEST_F(RelayProgram, ThreeMachinesPlayOneGameThroughTheRelay) {
    for (const char* name : {"host", "first", "second", "stranger"}) {
        write_file(in(name, "pw"), std::string(name) == "stranger" ? "guess\n" : "s3cret\n");
    }
    write_file(in("host", "keys"), "2 q\n9 q\n10 w\n31 w\n");
    write_file(in("first", "keys"), "2 z\n5 x\n40 z\n");
    write_file(in("second", "keys"), "3 c\n20 c\n");
    start("host", {"03", "--host", "--relay", relay_address(), "--peers", "2", "--frames", "200",
                   "--password-file", "pw", "--keys", "keys", "--trace", "t.csv"});
    const std::string code = room_of("host");
    ASSERT_EQ(code.size(), 6u);
    // A wrong password is refused by the host, through the relay.
    start("stranger", {"--join", code, "--relay", relay_address(), "--password-file", "pw"});
    EXPECT_EQ(finish("stranger"), 3);
    EXPECT_NE(read_file(in("stranger", "err.txt")).find("wrong password"), std::string::npos)
        << read_file(in("stranger", "err.txt"));
    // Codes are read in any case.
    std::string lower = code;
    for (char& c : lower) c = static_cast<char>(c - 'A' + 'a');
    start("first", {"--join", lower, "--relay", relay_address(), "--password-file", "pw", "--keys",
                    "keys", "--trace", "t.csv"});
    start("second", {"--join", code, "--relay", relay_address(), "--password-file", "pw", "--keys",
                     "keys", "--trace", "t.csv"});
    EXPECT_EQ(finish("host"), 0) << read_file(in("host", "err.txt"));
    EXPECT_EQ(finish("first"), 0) << read_file(in("first", "err.txt"));
    EXPECT_EQ(finish("second"), 0) << read_file(in("second", "err.txt"));
    const std::string trace = read_file(in("host", "t.csv"));
    EXPECT_GT(trace.size(), 1000u);
    EXPECT_TRUE(read_file(in("first", "t.csv")) == trace);
    EXPECT_TRUE(read_file(in("second", "t.csv")) == trace);
    EXPECT_EQ(dropped(metrics(), "rate"), 0);
}

TEST_F(RelayProgram, AJoinWithAWrongCodeIsRefusedWithItsReason) {
    start("joiner", {"--join", "ZZZZZZ", "--relay", relay_address()});
    EXPECT_EQ(finish("joiner"), 3);
    EXPECT_NE(read_file(in("joiner", "err.txt")).find("no room has that code"), std::string::npos)
        << read_file(in("joiner", "err.txt"));
}

// Garbage datagrams of every size from another loopback address.
void send_garbage_datagrams(int port, int count) {
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = inet_addr("127.0.0.2");
    bind(s, reinterpret_cast<sockaddr*>(&from), sizeof from);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::mt19937 random(5);
    std::vector<char> bytes(1400);
    for (int i = 0; i < count; ++i) {
        for (char& b : bytes) b = static_cast<char>(random());
        sendto(s, bytes.data(), 1 + random() % bytes.size(), 0, reinterpret_cast<sockaddr*>(&to),
               sizeof to);
    }
    close(s);
}

// Bytes that are no HTTP request at the WebSocket's port.
void send_garbage_stream(int port, int connections) {
    std::mt19937 random(6);
    for (int i = 0; i < connections; ++i) {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<std::uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
            std::vector<char> bytes(8192);
            for (char& b : bytes) b = static_cast<char>(random());
            (void)write(s, bytes.data(), bytes.size());
        }
        close(s);
    }
}

TEST_F(RelayProgram, AbuseAtBothPortsLeavesOtherRoomsPlaying) {
    write_file(in("host", "keys"), "2 q\n9 q\n10 w\n31 w\n300 q\n");
    write_file(in("joiner", "keys"), "2 z\n5 x\n40 z\n500 x\n");
    // Ten seconds of a game in real time, longer than the abuse takes.
    start("host", {"02", "--host", "--relay", relay_address(), "--peers", "1", "--frames", "700",
                   "--keys", "keys", "--trace", "t.csv"});
    const std::string code = room_of("host");
    start("joiner",
          {"--join", code, "--relay", relay_address(), "--keys", "keys", "--trace", "t.csv"});

    send_garbage_datagrams(static_cast<int>(port_), 20000);
    send_garbage_stream(static_cast<int>(ws_port_), 50);

    // A thousand joins with wrong codes, ten connections at a time, from one address.
    int refused = 0;
    for (int batch = 0; batch < 100; ++batch) {
        std::vector<std::unique_ptr<EnetClient>> knocking;
        for (int i = 0; i < 10; ++i) {
            knocking.push_back(std::make_unique<EnetClient>("127.0.0.3", port_));
            knocking.back()->send(join_frame("WRONGX"));
        }
        for (auto& client : knocking) {
            const Bytes answer = client->receive(2000);
            refused += answer.size() == 2 && answer[0] == kind(Kind::kRefused);
        }
    }
    EXPECT_EQ(refused, 1000);

    // A room filled past its bound of sixteen machines, each from an address of its own.
    EnetClient full_host("127.0.1.1", port_);
    full_host.send(frame(kind(Kind::kHost), relay::kWireVersion));
    const Bytes room = full_host.receive(2000);
    ASSERT_EQ(room.size(), 8u);
    const std::string full_code(room.begin() + 2, room.end());
    std::vector<std::unique_ptr<EnetClient>> members;
    int accepted = 0;
    int room_full = 0;
    for (int i = 0; i < 16; ++i) {
        members.push_back(std::make_unique<EnetClient>("127.0.1." + std::to_string(2 + i), port_));
        members.back()->send(join_frame(full_code));
        const Bytes answer = members.back()->receive(2000);
        accepted += answer.size() == 2 && answer[0] == kind(Kind::kAccepted);
        room_full += answer.size() == 2 && answer[0] == kind(Kind::kRefused) &&
                     answer[1] == static_cast<std::uint8_t>(relay::Refusal::kRoomFull);
    }
    EXPECT_EQ(accepted, 15);
    EXPECT_EQ(room_full, 1);

    // The relay filled past its four rooms (the game's, if it still plays, and the full one
    // among them): hosts are let in up to the bound, then refused.
    const double open_rooms = metric(metrics(), "tarvelix_relay_rooms");
    std::vector<std::unique_ptr<EnetClient>> hosts;
    int hosted = 0;
    int relay_full = 0;
    for (int i = 0; i < 4 && relay_full == 0; ++i) {
        hosts.push_back(std::make_unique<EnetClient>("127.0.2." + std::to_string(1 + i), port_));
        hosts.back()->send(frame(kind(Kind::kHost), relay::kWireVersion));
        const Bytes answer = hosts.back()->receive(2000);
        hosted += answer.size() == 8 && answer[0] == kind(Kind::kRoom);
        relay_full += answer.size() == 2 && answer[0] == kind(Kind::kRefused) &&
                      answer[1] == static_cast<std::uint8_t>(relay::Refusal::kRelayFull);
    }
    EXPECT_EQ(relay_full, 1);
    EXPECT_EQ(hosted + open_rooms, 4);
    for (auto& host : hosts) host->leave();

    // A member of the full room floods the relay with more messages than it may send in its
    // burst of two seconds (kept from its host, which would fall behind instead): dropped.
    for (int i = 0; i < 4 * kRate && !members[0]->closed(); ++i) {
        members[0]->send(frame(kind(Kind::kAlive), 0), false, i % 1000 == 999);
        if (i % 10000 == 0) members[0]->serve(1);
    }
    members[0]->serve(500);
    EXPECT_TRUE(members[0]->closed());

    // Over WebSocket: a flood of more bytes than its burst in a room, an oversized frame,
    // garbage.
    std::vector<Bytes> flood = {frame(kind(Kind::kHost), relay::kWireVersion)};
    flood.resize(1 + 4 * 32 * kRate / relay::kMaxFrameBytes,
                 frame(kind(Kind::kQuick), 1, std::string(relay::kMaxGameMessageBytes, 'f')));
    const auto flooded = relay_clients::ws_exchange(static_cast<int>(ws_port_), flood, 10000);
    EXPECT_TRUE(flooded.connected);
    EXPECT_TRUE(flooded.closed);
    const auto oversized = relay_clients::ws_exchange(
        static_cast<int>(ws_port_), {Bytes(relay::kMaxFrameBytes + 100, 3)}, 5000);
    EXPECT_TRUE(oversized.closed);
    const auto garbage =
        relay_clients::ws_exchange(static_cast<int>(ws_port_), {Bytes{200, 1, 2, 3}}, 5000);
    EXPECT_TRUE(garbage.closed);

    EXPECT_TRUE(still_running("host")) << "the game ended before the abuse did";
    EXPECT_EQ(finish("host"), 0) << read_file(in("host", "err.txt"));
    EXPECT_EQ(finish("joiner"), 0) << read_file(in("joiner", "err.txt"));
    const std::string trace = read_file(in("host", "t.csv"));
    EXPECT_GT(trace.size(), 100000u);
    EXPECT_TRUE(read_file(in("joiner", "t.csv")) == trace);

    ASSERT_TRUE(relay_alive());
    const std::string page = metrics();
    EXPECT_EQ(dropped(page, "wrong_code") + dropped(page, "tries"), 1000) << page;
    EXPECT_EQ(dropped(page, "room_full"), 1) << page;
    EXPECT_EQ(dropped(page, "relay_full"), 1) << page;
    EXPECT_EQ(dropped(page, "rate"), 1) << page;
    EXPECT_EQ(dropped(page, "bytes"), 1) << page;
    EXPECT_EQ(dropped(page, "oversized"), 1) << page;
    EXPECT_EQ(dropped(page, "malformed"), 1) << page;
    EXPECT_LT(relay_memory_kb(), 64 * 1024);
    EXPECT_EQ(relay_clients::http_get(static_cast<int>(ws_port_), "/health"), "ok\n");
}

}  // namespace
