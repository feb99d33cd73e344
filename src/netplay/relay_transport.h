// Play through a relay (tarvelix-relay): the machines connect out to it and meet in a room
// by its code, so that nobody opens a port. The transport stands between the game's session
// and the relay on this machine: the session speaks ENet on the loopback interface as it
// does across the network, and the transport carries each of its connections to the relay
// and back, the reliable messages reliably and the quick ones unreliably, untouched.
//
// On the host, the session listens on a loopback port and the transport connects to it once
// for each machine that joins the room, so that the session sees every joiner as a
// connection of its own. On a joiner, the transport listens on a loopback port and the
// session joins it as it would join the host. Goodbyes pass both ways with their reasons.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "netplay/netplay_options.h"
#include "netplay/session.h"

namespace netplay {

class RelayTransport {
  public:
    // Asks the relay at relay_host:relay_port for a room, waiting up to timeout_ms for its
    // code. Null with a message when none comes.
    static std::unique_ptr<RelayTransport> host(const std::string& relay_host,
                                                std::uint16_t relay_port, int timeout_ms,
                                                std::string* error);
    // Joins the room of `code` (letters of any case) at the relay. Null with a message when
    // refused or the relay cannot be reached.
    static std::unique_ptr<RelayTransport> join(const std::string& relay_host,
                                                std::uint16_t relay_port, const std::string& code,
                                                int timeout_ms, std::string* error);
    ~RelayTransport();

    const std::string& code() const;  // the room's code (six capital letters)
    // Host: the session listens on this loopback port; joiners are carried to it from now.
    void serve_host(std::uint16_t session_port);
    // Joiner: the loopback port that the session joins.
    std::uint16_t local_port() const;

    struct State;

  private:
    explicit RelayTransport(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// A host's session: on its port, or, when the options name a relay, on a loopback port that
// a room of the relay is carried to through *transport, which holds the room's code and
// must outlive the session. Null with a message when it cannot.
std::unique_ptr<Session> open_host_session(HostSettings settings, const NetplayOptions& options,
                                           std::unique_ptr<RelayTransport>* transport,
                                           std::string* error);
// A joiner's or watcher's session: at the host, or in the room of the relay that the options
// name (through *transport, which must outlive the session).
std::unique_ptr<Session> open_join_session(JoinSettings settings, const NetplayOptions& options,
                                           std::unique_ptr<RelayTransport>* transport,
                                           std::string* error);

}  // namespace netplay
