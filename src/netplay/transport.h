// What the netplay protocol needs of a network and a clock, and nothing more, so that the
// protocol runs the same over ENet, over a relay, and over the simulated network of the
// tests, where loss, delay, reordering and silence are chosen and time is stepped by hand.
//
// A transport carries datagrams of at most kMaxMessageBytes between this machine and its
// peers. Peers are named by numbers the transport gives; a joiner has one peer, the host.
// Every call is made from one thread at a time (the session holds its lock around them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace netplay {

using PeerId = std::uint32_t;

enum class Channel : std::uint8_t {
    kReliable = 0,  // in order, retransmitted until it arrives or the peer is lost
    kQuick = 1,     // at most once, in any order, or not at all
};

struct TransportEvent {
    enum class Type { kConnect, kReceive, kDisconnect };
    Type type = Type::kReceive;
    PeerId peer = 0;
    Channel channel = Channel::kReliable;  // kReceive
    std::uint32_t reason = 0;              // kDisconnect: the peer's reason, 0 when none
    std::vector<std::uint8_t> bytes;       // kReceive
};

class Transport {
  public:
    virtual ~Transport() = default;
    // Queues a datagram for peer; a peer that is gone or unknown makes it vanish.
    virtual void send(PeerId peer, Channel channel, const std::uint8_t* data, std::size_t size) = 0;
    // Sends what send queued.
    virtual void flush() = 0;
    // The next event: a peer that connected (the host's joiners; a joiner's host once
    // reached), a datagram, or a peer that went (its goodbye, or the transport gave up).
    // False when there is none now.
    virtual bool poll(TransportEvent* event) = 0;
    // Says goodbye to peer with reason, after what was queued; its disconnect event follows.
    virtual void disconnect(PeerId peer, std::uint32_t reason) = 0;
    // Forgets peer at once, without goodbye or event.
    virtual void drop(PeerId peer) = 0;
    // The peer's address as people read it ("192.0.2.7:7470").
    virtual std::string address(PeerId peer) const = 0;
};

// Milliseconds since some fixed moment.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual double now_ms() const = 0;
};

}  // namespace netplay
