// The relay's servers around its logic: ENet on a UDP port for the programs, WebSocket on a
// TCP port for browsers, and the metrics (/metrics, Prometheus text) and a health check
// (/health) over HTTP on the WebSocket port or a port of their own. One thread runs them all
// in libwebsockets' event loop, which also watches ENet's socket.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "relay/relay.h"

namespace relay {

struct ServerOptions {
    int port = kDefaultPort;  // ENet, UDP; 0: a free port
    int ws_port = -1;         // WebSocket and metrics, TCP; -1: none, 0: a free port
    int metrics_port = -1;    // metrics alone, TCP; -1: none, 0: a free port
    bool loopback = false;    // listen on 127.0.0.1 only
    Limits limits;
};

class Server {
  public:
    // Opens the ports. Null with a message when it cannot.
    static std::unique_ptr<Server> open(const ServerOptions& options, std::string* error);
    ~Server();

    // The ports listened on (their numbers when 0 was asked for), -1 for none.
    int port() const;
    int ws_port() const;
    int metrics_port() const;

    // Serves until stop() (from any thread or a signal handler).
    void run();
    void stop();

    struct State;

  private:
    explicit Server(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace relay
