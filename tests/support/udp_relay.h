// A UDP relay for tests and benchmarks of netplay: it stands between joiners and a host on
// the loopback interface and forwards every datagram, losing, delaying, reordering and
// duplicating them at the rates asked for, each direction on its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace test_relay {

struct Impairment {
    double loss = 0;         // chance that a datagram is lost
    double delay_ms = 0;     // one way
    double jitter_ms = 0;    // the delay varies evenly by this much either way
    double reorder = 0;      // chance that a datagram is held back behind later ones
    double duplicate = 0;    // chance that a datagram arrives twice
    std::uint32_t seed = 1;  // the same seed loses the same datagrams
};

struct RelayCounts {
    long forwarded = 0;
    long lost = 0;
    long duplicated = 0;
    long held_back = 0;
};

class UdpRelay {
  public:
    UdpRelay();
    UdpRelay(const UdpRelay&) = delete;
    UdpRelay& operator=(const UdpRelay&) = delete;
    ~UdpRelay();

    // Listens on a free loopback port and forwards to 127.0.0.1:target_port. False with a
    // message when the sockets cannot be had.
    bool start(std::uint16_t target_port, const Impairment& impairment, std::string* error);
    std::uint16_t port() const { return port_; }
    RelayCounts counts() const;
    void stop();

    struct Work;

  private:
    std::unique_ptr<Work> work_;
    std::thread thread_;
    std::uint16_t port_ = 0;
};

}  // namespace test_relay
