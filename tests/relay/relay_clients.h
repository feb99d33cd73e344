// Clients of a running tarvelix-relay for the tests and the benchmark: ENet connections from a
// chosen loopback address, a WebSocket through libwebsockets, and the metrics page.
#pragma once

#include <enet/enet.h>

#include <cstdint>
#include <string>
#include <vector>

namespace relay_clients {

using Bytes = std::vector<std::uint8_t>;

Bytes frame(std::uint8_t kind, std::uint8_t link, const std::string& body = "");

// One ENet connection to the relay from local_ip (any 127.x.y.z address on Linux).
class EnetClient {
  public:
    EnetClient(const std::string& local_ip, int relay_port);
    ~EnetClient();
    EnetClient(const EnetClient&) = delete;
    EnetClient& operator=(const EnetClient&) = delete;

    bool connected() const { return connected_; }
    bool closed() const { return closed_; }
    // Sent at once when flush, else with the next frame that is.
    void send(const Bytes& bytes, bool reliable = true, bool flush = true);
    // Serves the connection for up to timeout_ms, until a frame arrives (returned) or the
    // relay closes it (empty).
    Bytes receive(int timeout_ms);
    void serve(int timeout_ms);  // serves, dropping what arrives
    void leave();                // says goodbye and waits (a little) for the relay's answer

  private:
    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
    bool connected_ = false;
    bool closed_ = false;
};

// A WebSocket to 127.0.0.1:port sends `messages` as fast as it may, then waits until the
// relay closes it or timeout_ms passed. What came back, and whether the relay closed it.
struct WsOutcome {
    bool connected = false;
    bool closed = false;
    std::vector<Bytes> received;
};
WsOutcome ws_exchange(int port, const std::vector<Bytes>& messages, int timeout_ms);

// The body of GET path on 127.0.0.1:port, empty when none came.
std::string http_get(int port, const std::string& path);

// The number of a metric's line "NAME VALUE" in a metrics page, or -1.
double metric(const std::string& page, const std::string& name);

}  // namespace relay_clients
