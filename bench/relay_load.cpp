// The relay's load benchmark (run by bench/relay): one tarvelix-relay process held to one
// core serves rooms of three machines (a host and two joiners) on the loopback interface.
// Every 1/70 s each joiner sends the host one reliable message and the host sends each joiner
// one, as a game's keys and merged frames go. Rooms are added level by level; at each the
// machines count the frames whose message came more than a frame (1/70 s) after it was sent
// or never came, which a game would wait for. The figure is the most rooms served before any
// machine waits in more than 0.1% of its frames, with the relay's CPU and memory per room.
// The added round trip is that of a message and its answer through the relay, less the
// same through a direct ENet connection on the same interface (median and 99th percentile),
// idle and under the load of the last level served.
//
// Usage: tarvelix_relay_bench RELAY_PROGRAM SECONDS LEVEL...
#include <enet/enet.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "relay/wire.h"

namespace {

using relay::Kind;
using Clock = std::chrono::steady_clock;

constexpr double kFrameMs = 1000.0 / 70;
constexpr double kWaitLimit = 0.001;  // of a machine's frames
constexpr int kThreads = 6;
constexpr std::size_t kHostMessageBytes = 40;
constexpr std::size_t kJoinerMessageBytes = 20;

double now_ms() {
    return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

void send_frame(ENetPeer* peer, Kind kind, std::uint8_t link, const void* body, std::size_t size) {
    std::uint8_t bytes[relay::kMaxFrameBytes];
    bytes[0] = static_cast<std::uint8_t>(kind);
    bytes[1] = link;
    if (size > 0) std::memcpy(bytes + 2, body, size);
    ENetPacket* packet = enet_packet_create(bytes, size + 2, ENET_PACKET_FLAG_RELIABLE);
    if (enet_peer_send(peer, 0, packet) != 0) enet_packet_destroy(packet);
}

// What one machine received: frames, and those that came late.
struct Counts {
    long frames = 0;
    long late = 0;
};

// A room's three machines, on one ENet host of their own address.
struct Room {
    ENetHost* host = nullptr;
    ENetPeer* machines[3] = {};  // the host first
    std::uint8_t links[2] = {};  // the joiners' links, as the relay told the host
    std::string code;            // the room's, once the relay named it
    bool joined[2] = {};
    std::atomic<int> ready{0};  // joiners the host heard of
    double phase_ms = 0;
    long next_frame = 0;
    Counts counts[3];
    long sent[3] = {};  // frames sent to each machine since the counts were reset
};

int machine_of(const Room& room, const ENetPeer* peer) {
    for (int i = 0; i < 3; ++i) {
        if (room.machines[i] == peer) return i;
    }
    return -1;
}

struct Payload {
    std::uint32_t frame;
    double sent_ms;
};

// The joiners that are connected name the room's code, once it is known.
void join_when_connected(Room* room) {
    if (room->code.empty()) return;
    for (int j = 0; j < 2; ++j) {
        ENetPeer* peer = room->machines[1 + j];
        if (room->joined[j] || peer->state != ENET_PEER_STATE_CONNECTED) continue;
        send_frame(peer, Kind::kJoin, relay::kWireVersion, room->code.data(), room->code.size());
        room->joined[j] = true;
    }
}

// Handles what a room's machine received: the relay's answers while the room forms, the
// other machines' messages after.
void take(Room* room, ENetPeer* peer, const std::uint8_t* bytes, std::size_t size, double now) {
    const int machine = machine_of(*room, peer);
    if (machine < 0 || size < 2) return;
    const auto kind = static_cast<Kind>(bytes[0]);
    if (kind == Kind::kRoom && size == 8) {
        room->code.assign(bytes + 2, bytes + 8);
        join_when_connected(room);
        return;
    }
    if (kind == Kind::kArrived) {
        room->links[room->ready++ % 2] = bytes[1];
        return;
    }
    if (kind != Kind::kReliable || size < 2 + sizeof(Payload)) return;
    Payload payload;
    std::memcpy(&payload, bytes + 2, sizeof payload);
    int counted = machine;
    ++room->counts[counted].frames;
    if (now - payload.sent_ms > kFrameMs) ++room->counts[counted].late;
}

ENetHost* open_room_host(int index) {
    ENetAddress local;
    const std::string ip =
        "127.3." + std::to_string(index / 250) + "." + std::to_string(index % 250 + 1);
    enet_address_set_host_ip(&local, ip.c_str());
    local.port = 0;
    return enet_host_create(&local, 3, 2, 0, 0);
}

void serve_room(Room* room, double now) {
    ENetEvent event;
    while (enet_host_service(room->host, &event, 0) > 0) {
        if (event.type == ENET_EVENT_TYPE_CONNECT) {
            enet_peer_throttle_configure(event.peer, ENET_PEER_PACKET_THROTTLE_INTERVAL,
                                         ENET_PEER_PACKET_THROTTLE_SCALE, 0);
            if (event.peer == room->machines[0])
                send_frame(event.peer, Kind::kHost, relay::kWireVersion, nullptr, 0);
            else
                join_when_connected(room);
        } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
            take(room, event.peer, event.packet->data, event.packet->dataLength, now);
            enet_packet_destroy(event.packet);
        }
    }
}

// Sends the frames that are due.
void play_room(Room* room, double now, double started_ms) {
    if (room->ready < 2) return;
    while (started_ms + room->phase_ms + room->next_frame * kFrameMs <= now) {
        Payload payload{static_cast<std::uint32_t>(room->next_frame), now};
        std::uint8_t body[kHostMessageBytes] = {};
        std::memcpy(body, &payload, sizeof payload);
        for (int j = 0; j < 2; ++j) {
            send_frame(room->machines[0], Kind::kReliable, room->links[j], body, kHostMessageBytes);
            send_frame(room->machines[1 + j], Kind::kReliable, 0, body, kJoinerMessageBytes);
            ++room->sent[1 + j];
            ++room->sent[0];
        }
        ++room->next_frame;
    }
    enet_host_flush(room->host);
}

struct Generator {
    std::vector<std::unique_ptr<Room>> rooms;
    std::mutex mutex;  // guards rooms and the counts between the thread and the main one
    std::atomic<bool> stop{false};
    double started_ms = 0;
    std::thread thread;

    void run() {
        std::vector<pollfd> fds;
        while (!stop) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                const double now = now_ms();
                fds.clear();
                for (auto& room : rooms) {
                    serve_room(room.get(), now);
                    play_room(room.get(), now, started_ms);
                    fds.push_back({room->host->socket, POLLIN, 0});
                }
            }
            poll(fds.data(), fds.size(), 1);
        }
    }
};

// Connects `count` rooms more, spread over the generators; waits until they are formed.
bool add_rooms(std::vector<Generator>* generators, int first, int count, int port) {
    ENetAddress relay;
    enet_address_set_host_ip(&relay, "127.0.0.1");
    relay.port = static_cast<enet_uint16>(port);
    std::vector<Room*> added;
    for (int i = first; i < first + count; ++i) {
        auto room = std::make_unique<Room>();
        room->host = open_room_host(i);
        if (room->host == nullptr) return false;
        for (auto& machine : room->machines) machine = enet_host_connect(room->host, &relay, 2, 0);
        room->phase_ms = (i % 70) * kFrameMs / 70;
        added.push_back(room.get());
        Generator& g = (*generators)[i % generators->size()];
        std::lock_guard<std::mutex> lock(g.mutex);
        room->next_frame = static_cast<long>((now_ms() - g.started_ms) / kFrameMs) + 1;
        g.rooms.push_back(std::move(room));
    }
    const double deadline = now_ms() + 30000;
    for (;;) {
        const bool formed =
            std::all_of(added.begin(), added.end(), [](const Room* r) { return r->ready >= 2; });
        if (formed) return true;
        if (now_ms() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void reset_counts(std::vector<Generator>* generators) {
    for (auto& g : *generators) {
        std::lock_guard<std::mutex> lock(g.mutex);
        for (auto& room : g.rooms) {
            for (int i = 0; i < 3; ++i) {
                room->counts[i] = Counts();
                room->sent[i] = 0;
            }
        }
    }
}

// The worst machine's share of frames waited for (late or missing), and all machines'.
void waits(std::vector<Generator>* generators, double* worst, double* overall) {
    long frames = 0;
    long waited = 0;
    *worst = 0;
    for (auto& g : *generators) {
        std::lock_guard<std::mutex> lock(g.mutex);
        for (auto& room : g.rooms) {
            for (int i = 0; i < 3; ++i) {
                // The last two frames sent may still be on their way.
                const long expected = std::max(0L, room->sent[i] - (i == 0 ? 4 : 2));
                const long missing = std::max(0L, expected - room->counts[i].frames);
                const long bad = room->counts[i].late + missing;
                frames += std::max(expected, room->counts[i].frames);
                waited += bad;
                if (expected > 0) *worst = std::max(*worst, static_cast<double>(bad) / expected);
            }
        }
    }
    *overall = frames > 0 ? static_cast<double>(waited) / frames : 0;
}

double cpu_seconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::vector<std::string> fields;
    std::size_t at = close + 2;
    while (at < text.size()) {
        const std::size_t space = text.find(' ', at);
        fields.push_back(text.substr(at, space - at));
        if (space == std::string::npos) break;
        at = space + 1;
    }
    if (fields.size() < 13) return 0;
    return (std::stod(fields[11]) + std::stod(fields[12])) / sysconf(_SC_CLK_TCK);
}

long rss_kb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return 0;
}

// Starts the relay on one core; its UDP port, or -1.
int start_relay(const char* program, int core, pid_t* pid) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return -1;
    *pid = fork();
    if (*pid == 0) {
        if (core >= 0) {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(core, &set);
            sched_setaffinity(0, sizeof set, &set);
        }
        dup2(pipe_fds[1], 2);
        close(pipe_fds[0]);
        execl(program, program, "--port", "0", "--loopback", "--max-rooms", "5000",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipe_fds[1]);
    std::string said;
    char buffer[256];
    ssize_t got = 0;
    while (said.find('\n') == std::string::npos &&
           (got = read(pipe_fds[0], buffer, sizeof buffer)) > 0) {
        said.append(buffer, static_cast<std::size_t>(got));
    }
    const std::size_t at = said.find("UDP port ");
    return at == std::string::npos ? -1 : std::atoi(said.c_str() + at + 9);
}

// Round trips of a small message and its answer: through the relay (a room of two machines
// on one ENet host), or directly between two ENet hosts. Sorted, in milliseconds.
std::vector<double> round_trips(int relay_port, int samples) {
    ENetAddress local;
    enet_address_set_host_ip(&local, "127.4.0.1");
    local.port = 0;
    ENetHost* host = enet_host_create(&local, 2, 2, 0, 0);
    ENetHost* other = nullptr;
    ENetPeer* from = nullptr;
    ENetPeer* to = nullptr;
    if (relay_port > 0) {
        ENetAddress relay;
        enet_address_set_host_ip(&relay, "127.0.0.1");
        relay.port = static_cast<enet_uint16>(relay_port);
        to = enet_host_connect(host, &relay, 2, 0);    // hosts the room
        from = enet_host_connect(host, &relay, 2, 0);  // joins it
    } else {
        ENetAddress listen;
        enet_address_set_host_ip(&listen, "127.4.0.2");
        listen.port = 0;
        other = enet_host_create(&listen, 1, 2, 0, 0);
        ENetAddress target = other->address;
        enet_address_set_host_ip(&target, "127.4.0.2");
        from = enet_host_connect(host, &target, 2, 0);
    }
    std::vector<double> trips;
    bool formed = relay_port <= 0;
    double sent_ms = -1;
    double next_ms = now_ms() + 200;
    const double deadline = now_ms() + 60000;
    while (static_cast<int>(trips.size()) < samples && now_ms() < deadline) {
        ENetEvent event;
        for (ENetHost* h : {host, other}) {
            if (h == nullptr) continue;
            while (enet_host_service(h, &event, 0) > 0) {
                if (event.type == ENET_EVENT_TYPE_CONNECT && event.peer == to)
                    send_frame(to, Kind::kHost, relay::kWireVersion, nullptr, 0);
                if (event.type != ENET_EVENT_TYPE_RECEIVE) continue;
                const std::uint8_t* bytes = event.packet->data;
                const std::size_t size = event.packet->dataLength;
                if (relay_port > 0 && bytes[0] == static_cast<std::uint8_t>(Kind::kRoom)) {
                    std::uint8_t join[8] = {static_cast<std::uint8_t>(Kind::kJoin),
                                            relay::kWireVersion};
                    std::memcpy(join + 2, bytes + 2, 6);
                    ENetPacket* p = enet_packet_create(join, 8, ENET_PACKET_FLAG_RELIABLE);
                    enet_peer_send(from, 0, p);
                } else if (bytes[0] == static_cast<std::uint8_t>(Kind::kArrived)) {
                    formed = true;
                } else if (bytes[0] == static_cast<std::uint8_t>(Kind::kReliable)) {
                    if (event.peer == from && sent_ms >= 0) {
                        trips.push_back(now_ms() - sent_ms);
                        sent_ms = -1;
                    } else {
                        // The other end answers at once with the same bytes (through the
                        // relay they name the link they came from, the one to answer).
                        ENetPacket* p = enet_packet_create(bytes, size, ENET_PACKET_FLAG_RELIABLE);
                        enet_peer_send(event.peer, 0, p);
                        enet_host_flush(h);
                    }
                }
                enet_packet_destroy(event.packet);
            }
        }
        const bool connected = from->state == ENET_PEER_STATE_CONNECTED;
        if (formed && connected && sent_ms < 0 && now_ms() >= next_ms) {
            const std::uint8_t body[8] = {};
            send_frame(from, Kind::kReliable, 0, body, sizeof body);
            enet_host_flush(host);
            sent_ms = now_ms();
            next_ms = sent_ms + 5;
        }
    }
    enet_host_destroy(host);
    if (other != nullptr) enet_host_destroy(other);
    std::sort(trips.begin(), trips.end());
    return trips;
}

double percentile(const std::vector<double>& sorted, double share) {
    if (sorted.empty()) return -1;
    return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(share * sorted.size()))];
}

void print_round_trips(const char* when, int relay_port) {
    const auto direct = round_trips(0, 1000);
    const auto through = round_trips(relay_port, 1000);
    std::printf(
        "round trip %s: direct median %.3f ms, p99 %.3f ms; through the relay median %.3f "
        "ms, p99 %.3f ms; added median %.3f ms, p99 %.3f ms\n",
        when, percentile(direct, 0.5), percentile(direct, 0.99), percentile(through, 0.5),
        percentile(through, 0.99), percentile(through, 0.5) - percentile(direct, 0.5),
        percentile(through, 0.99) - percentile(direct, 0.99));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: tarvelix_relay_bench RELAY_PROGRAM SECONDS LEVEL...\n");
        return 2;
    }
    if (enet_initialize() != 0) return 1;
    const double seconds = std::atof(argv[2]);
    // The last core, or, with TARVELIX_RELAY_BENCH_CORE=-1, wherever the system puts it (on a
    // machine shared with other work a core of its own may be busy with others).
    const char* chosen = std::getenv("TARVELIX_RELAY_BENCH_CORE");
    const int core =
        chosen != nullptr ? std::atoi(chosen) : static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)) - 1;
    pid_t relay = 0;
    const int port = start_relay(argv[1], core, &relay);
    if (port <= 0) {
        std::fprintf(stderr, "tarvelix_relay_bench: the relay did not start\n");
        return 1;
    }
    if (core >= 0)
        std::printf("relay held to core %d, %ld KB before any room\n", core, rss_kb(relay));
    else
        std::printf("relay on any core, %ld KB before any room\n", rss_kb(relay));
    print_round_trips("idle", port);

    std::vector<Generator> generators(kThreads);
    for (auto& g : generators) {
        g.started_ms = now_ms();
        g.thread = std::thread([&g] { g.run(); });
    }
    std::printf("%8s %10s %12s %12s %12s %12s %14s\n", "rooms", "cpu", "KB", "KB/room",
                "worst wait", "all waits", "in+out/s");
    int rooms = 0;
    int served = 0;
    const long base_kb = rss_kb(relay);
    bool failed = false;
    for (int i = 3; i < argc && !failed; ++i) {
        const int level = std::atoi(argv[i]);
        if (!add_rooms(&generators, rooms, level - rooms, port)) {
            std::printf("%8d rooms could not all be formed within 30 s\n", level);
            break;
        }
        rooms = level;
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        reset_counts(&generators);
        const double cpu_before = cpu_seconds(relay);
        const double wall_before = now_ms();
        std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
        const double cpu = (cpu_seconds(relay) - cpu_before) / ((now_ms() - wall_before) / 1000);
        double worst = 0;
        double overall = 0;
        waits(&generators, &worst, &overall);
        const long kb = rss_kb(relay);
        std::printf("%8d %9.1f%% %12ld %12.1f %11.3f%% %11.3f%% %14.0f\n", rooms, 100 * cpu, kb,
                    static_cast<double>(kb - base_kb) / rooms, 100 * worst, 100 * overall,
                    rooms * 8 * 70.0);
        std::fflush(stdout);
        if (worst > kWaitLimit) {
            failed = true;
        } else {
            served = rooms;
        }
    }
    if (served > 0 && !failed) print_round_trips("under the last load", port);
    for (auto& g : generators) g.stop = true;
    for (auto& g : generators) g.thread.join();
    if (failed && served > 0) {
        // Round trips at the most rooms served, with the failing level's rooms gone.
        std::printf("(the round trip under load is left out: the last level was not served)\n");
    }
    std::printf("served: %d rooms of three machines on one core (goal: 500)\n", served);
    kill(relay, SIGTERM);
    waitpid(relay, nullptr, 0);
    return served >= 500 ? 0 : 1;
}
