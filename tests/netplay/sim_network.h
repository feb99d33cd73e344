// A simulated network and clock for the protocol's tests: endpoints that are transports
// (netplay/transport.h), links between a joiner and its host that lose, delay, jitter (and
// so reorder) and duplicate datagrams by chosen rates from a seed, and time that moves only
// when the test moves it. The reliable channel behaves as ENet's: in order, each lost try
// sent again after a timeout that doubles, the peer given up once a datagram has been
// retried for give_up_ms.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "netplay/transport.h"

namespace netplay_test {

using netplay::Channel;
using netplay::PeerId;
using netplay::TransportEvent;

class SimClock : public netplay::Clock {
  public:
    double now_ms() const override { return now_; }
    void advance(double ms) { now_ += ms; }

  private:
    double now_ = 1000;
};

struct Conditions {
    double delay_ms = 5;   // one way
    double jitter_ms = 0;  // added to a datagram's delay, evenly from 0 to this
    double loss = 0;       // chance that a try is lost, each way
    double duplicate = 0;  // chance that a quick datagram arrives twice
    double give_up_ms = 60000;
};

class SimNetwork;

class SimEndpoint : public netplay::Transport {
  public:
    void send(PeerId peer, Channel channel, const std::uint8_t* data, std::size_t size) override;
    void flush() override {}
    bool poll(TransportEvent* event) override;
    void disconnect(PeerId peer, std::uint32_t reason) override;
    void drop(PeerId peer) override;
    std::string address(PeerId peer) const override;

    int open_peers() const { return static_cast<int>(links_.size()); }

  private:
    friend class SimNetwork;
    SimEndpoint(SimNetwork* network, int number, int slots)
        : network_(network), number_(number), slots_(slots) {}

    SimNetwork* network_;
    int number_;
    int slots_;          // connections it takes at once; more are refused
    std::string label_;  // its address without port
    PeerId next_peer_ = 1;
    std::map<PeerId, int> links_;  // peer number: link number
    std::queue<TransportEvent> inbox_;
    bool cut_ = false;
};

class SimNetwork {
  public:
    explicit SimNetwork(SimClock* clock, std::uint32_t seed = 1) : clock_(clock), random_(seed) {}

    // A machine that takes up to `slots` connections.
    SimEndpoint* listen(int slots);
    // A machine connecting to host over a link with these conditions; the connection's
    // events come a round trip later (or a refusal, when the host has no free slot).
    // from: the joiner's address without port, as the host sees it (the same for joiners
    // behind one address); empty: one of its own.
    SimEndpoint* connect(SimEndpoint* host, const Conditions& conditions,
                         const std::string& from = "");
    // Nothing reaches or leaves the endpoint from now on, as when its machine is killed or
    // its cable pulled.
    void cut(SimEndpoint* endpoint) { endpoint->cut_ = true; }
    // Hands every datagram due by the clock's time to its endpoint.
    void deliver();

    long sent() const { return sent_; }
    long lost() const { return lost_; }

  private:
    friend class SimEndpoint;
    struct Link {
        SimEndpoint* ends[2];
        PeerId peers[2];  // each end's number for the other
        Conditions conditions;
        double reliable_arrival[2] = {};  // the last reliable datagram's arrival, each way
        bool open[2] = {true, true};
    };
    struct InFlight {
        double at;
        long order;
        SimEndpoint* to;
        TransportEvent event;
        bool operator>(const InFlight& other) const {
            return at != other.at ? at > other.at : order > other.order;
        }
    };

    void transmit(int link, int from_end, Channel channel, TransportEvent event);
    void schedule(double at, SimEndpoint* to, TransportEvent event);
    bool lose(const Conditions& conditions);
    double one_way(const Conditions& conditions);
    int end_of(int link, const SimEndpoint* endpoint) const;
    void close_end(int link, int end);

    SimClock* clock_;
    std::mt19937 random_;
    std::vector<std::unique_ptr<SimEndpoint>> endpoints_;
    std::vector<Link> links_;
    std::priority_queue<InFlight, std::vector<InFlight>, std::greater<InFlight>> flight_;
    long order_ = 0;
    long sent_ = 0;
    long lost_ = 0;
};

}  // namespace netplay_test
