// The transport over ENet (see transport.h): the host listens on a UDP port, a joiner
// connects to one host.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "netplay/transport.h"

struct _ENetHost;
struct _ENetPeer;

namespace netplay {

class EnetTransport : public Transport {
  public:
    // Listens on port (0: a free one) for up to `peers` connections, on 127.0.0.1 only when
    // loopback (a relay transport carries the connections there). Null with a message.
    static std::unique_ptr<EnetTransport> listen(std::uint16_t port, bool loopback, int peers,
                                                 std::string* error);
    // Starts connecting to host:port; its connect or disconnect event says how it went.
    static std::unique_ptr<EnetTransport> connect(const std::string& host, std::uint16_t port,
                                                  std::uint32_t data, std::string* error);
    ~EnetTransport() override;

    void send(PeerId peer, Channel channel, const std::uint8_t* data, std::size_t size) override;
    void flush() override;
    bool poll(TransportEvent* event) override;
    void disconnect(PeerId peer, std::uint32_t reason) override;
    void drop(PeerId peer) override;
    std::string address(PeerId peer) const override;

    // Waits up to ms for a datagram to arrive (without serving it).
    void wait(int ms);
    std::uint16_t port() const;
    // Connections that never finished ENet's handshake and were timed out: spoofed or lost.
    long half_open_timeouts() const { return half_open_timeouts_; }

  private:
    explicit EnetTransport(_ENetHost* host);
    _ENetPeer* find(PeerId peer) const;
    void count_half_open();

    _ENetHost* host_;
    PeerId next_id_ = 1;
    long half_open_timeouts_ = 0;
    std::vector<bool> handshaking_;  // by peer slot, at the last look
};

}  // namespace netplay
