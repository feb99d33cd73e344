// The relay's logic, without I/O: rooms and their codes, forwarding between the machines of a
// room, the bounds on every machine, and the counters. The servers hand it what arrives
// (connections, frames, departures, the time) and carry out what it asks of its sink (frames
// to send, connections to close). It reads nothing of the game's messages beyond their
// length: the game's handshake, its password proof included, passes through untouched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "relay/wire.h"

namespace relay {

using ClientId = std::uint64_t;  // a connection to the relay, numbered by the server

struct Limits {
    int max_rooms = 1000;
    int machines_per_room = 16;  // the host included
    // Each machine's bucket; a host's fills as many times faster as its room has joiners,
    // since it speaks to each of them. A game at 70 frames a second sends about four
    // messages a frame to each machine; headless machines play flat out, many times faster.
    double messages_per_second = 4000;
    double bytes_per_second = 32 * 4000;
    double burst_seconds = 2;  // how much of a second's allowance may come at once
    // Hosting and joining, per address (a code named wrong costs as much as one named right).
    double tries_per_minute = 20;
    double tries_burst = 10;
    std::size_t max_addresses = 65536;           // addresses whose tries are remembered
    double code_lifetime_ms = 30 * 60 * 1000.0;  // a room takes joiners this long
    double hello_limit_ms = 5000;                // a connection must host or join within this
    double silence_limit_ms = 10000;             // a machine unheard this long is dropped
};

// Why something was refused or dropped, as the metrics name it.
enum class Drop : int {
    kMalformed,  // a frame of no known kind, too short, or out of turn: the machine goes
    kOversized,  // a frame longer than any: the machine goes
    kRate,       // more messages a second than allowed: the machine goes
    kBytes,      // more bytes a second than allowed: the machine goes
    kSlow,       // the server could not hand it what it was sent: the machine goes
    kSilent,     // unheard for too long, or never said what it wanted: the machine goes
    kWrongCode,  // a join that named no open room
    kExpired,    // a join that named a room past its code's lifetime
    kTries,      // a host or join from an address that tried too often
    kRelayFull,  // a room asked for when the relay holds its most
    kRoomFull,   // a join to a room that holds its most
    kVersion,    // another wire version
    kNoLink,     // a frame for a link that is gone (the frame alone is dropped)
    kCount
};

const char* drop_name(Drop drop);

struct Counters {
    long rooms = 0;
    long machines = 0;  // connections in a room, hosts and joiners
    long connections = 0;
    long messages_in = 0;
    long bytes_in = 0;
    long messages_out = 0;
    long bytes_out = 0;
    long rooms_opened = 0;
    long drops[static_cast<int>(Drop::kCount)] = {};
    // Over the last whole second measured.
    double messages_in_per_second = 0;
    double bytes_in_per_second = 0;
    double messages_out_per_second = 0;
    double bytes_out_per_second = 0;

    long dropped(Drop drop) const { return drops[static_cast<int>(drop)]; }
};

// What the relay asks of the server.
class Sink {
  public:
    virtual ~Sink() = default;
    virtual void send(ClientId to, bool reliable, const std::uint8_t* bytes, std::size_t size) = 0;
    // Closes the connection once what was sent to it has gone; the relay forgets it already.
    virtual void close(ClientId client, std::uint32_t why) = 0;
};

// A uniform random number below bound; the server gives an unpredictable one.
using RandomBelow = std::function<std::uint32_t(std::uint32_t bound)>;

class Relay {
  public:
    Relay(const Limits& limits, RandomBelow random, Sink* sink);

    // address: the machine's network address without its port (tries are counted per address).
    void connect(ClientId client, const std::string& address, double now_ms);
    // A frame as it arrived; size is checked before anything in it is read.
    void receive(ClientId client, const std::uint8_t* bytes, std::size_t size, double now_ms);
    // The connection went (closed, timed out): its room hears of it.
    void disconnect(ClientId client);
    // The server gives up on a connection (it cannot keep up): dropped and counted.
    void drop(ClientId client, Drop reason);
    // Silence and expiry, and the rates of the last second. Called often (every 100 ms).
    void tick(double now_ms);

    const Counters& counters() const { return counters_; }
    // The counters in the Prometheus text format.
    std::string metrics() const;
    // The room a code names, for tests: its machines, or 0 when none.
    int room_machines(const std::string& code) const;

  private:
    struct Bucket {
        double tokens = 0;
        double last_ms = 0;
    };
    struct Machine {
        std::string address;
        std::string room;  // empty until it hosts or joins
        bool host = false;
        std::uint8_t link = 0;  // a joiner's number in its room
        double connected_ms = 0;
        double last_heard_ms = 0;
        Bucket messages;
        Bucket bytes;
    };
    struct Room {
        ClientId host = 0;
        double opened_ms = 0;
        int next_link = 1;
        std::unordered_map<std::uint8_t, ClientId> joiners;
    };

    void welcome_host(ClientId client, Machine* machine, const std::uint8_t* bytes,
                      std::size_t size, double now);
    void welcome_joiner(ClientId client, Machine* machine, const std::uint8_t* bytes,
                        std::size_t size, double now);
    void forward(const Machine* machine, const std::uint8_t* bytes, std::size_t size);
    void close_link(ClientId client, Machine* machine, const std::uint8_t* bytes);
    bool within_rate(Machine* machine, std::size_t size, double now, Drop* reason);
    bool try_allowed(const std::string& address, double now);
    void refuse(ClientId client, Refusal refusal, Drop reason);
    void expel(ClientId client, Drop reason);
    void leave_room(Machine* machine, std::uint32_t why);
    void send(ClientId to, bool reliable, const std::uint8_t* bytes, std::size_t size);
    void send_control(ClientId to, Kind kind, std::uint8_t link);
    std::string new_code();
    void count(Drop drop) { ++counters_.drops[static_cast<int>(drop)]; }

    Limits limits_;
    RandomBelow random_;
    Sink* sink_;
    std::unordered_map<ClientId, Machine> machines_;
    std::unordered_map<std::string, Room> rooms_;
    std::unordered_map<std::string, Bucket> tries_;
    Counters counters_;
    double window_ms_ = -1;
    Counters window_start_;
};

}  // namespace relay
