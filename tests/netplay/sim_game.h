// Machines of one game on the simulated network (sim_network.h), each playing its frames at
// 70 a second of simulated time as the frame driver does: its keys for the frame the input
// delay ahead, its digest of the frame, then the frame's merged keys, waiting while they are
// not there. Everything is stepped by one millisecond at a time, so that a test of a minute
// of play under loss takes a fraction of a second and goes the same way every run.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "netplay/protocol.h"
#include "sim_network.h"

namespace netplay_test {

using netplay::FrameInput;
using netplay::HostProtocol;
using netplay::JoinerProtocol;
using netplay::Protocol;

FrameInput keys_of(const std::string& text);

// What the simulated host gives as its game's state before `frame`: bytes that name it.
std::vector<std::uint8_t> state_of(long frame);

struct SimMachine {
    SimEndpoint* endpoint = nullptr;
    std::unique_ptr<Protocol> protocol;
    HostProtocol* host = nullptr;
    JoinerProtocol* joiner = nullptr;
    bool typing = true;  // false: it keeps answering but sends no keys
    std::function<std::string(long)> keys = [](long) { return std::string(); };
    std::function<std::uint64_t(long)> digest = [](long frame) {
        return static_cast<std::uint64_t>(frame) * 7919;
    };
    bool began = false;  // its game has begun here
    long first_frame = 1;
    long played = 0;
    long asked = 0;  // the last frame whose keys and digest went out
    double next_frame_ms = 0;
    bool ended = false;
    std::vector<std::string> frames;  // the merged keys of each frame played, from first_frame
    std::vector<std::string> notices;

    const Protocol& p() const { return *protocol; }
    std::string said() const;  // every notice, one a line
};

class SimGame {
  public:
    explicit SimGame(std::uint32_t seed = 1) : network_(&clock_, seed) {}

    SimMachine& host(const netplay::HostSettings& settings);
    SimMachine& join(const netplay::JoinSettings& settings, const Conditions& conditions,
                     const std::string& from = "");
    // A stranger that connects and never says a word.
    void stranger(const Conditions& conditions);

    // Steps until every joiner is let in and measured, then starts the game; whether all
    // joiners had by then started. Machines that join later begin when their state is there.
    bool start(int timeout_ms = 10000);
    // Steps the network, the protocols and every machine's frames for ms of simulated time,
    // or until `until` says so (checked each step). Machines stop after frame `last`.
    void run(double ms, long last, const std::function<bool()>& until = nullptr);
    void step();
    // Whether every machine still in the game has played `frames` frames.
    bool all_played(long frames) const;

    SimMachine& machine(int number) { return *machines_[static_cast<std::size_t>(number)]; }
    SimNetwork& network() { return network_; }
    SimClock& clock() { return clock_; }

  private:
    void play_frame(SimMachine& m, long last);
    void begin(SimMachine& m);
    void serve(SimMachine& m);

    SimClock clock_;
    SimNetwork network_;
    SimEndpoint* host_endpoint_ = nullptr;
    std::vector<std::unique_ptr<SimMachine>> machines_;
    std::vector<SimEndpoint*> strangers_;
};

}  // namespace netplay_test
