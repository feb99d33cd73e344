// The transport through a relay (see relay_transport.h). One thread of its own serves both
// ENet hosts: the connection to the relay and the loopback side the session speaks to.
#include "netplay/relay_transport.h"

#include <enet/enet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <thread>
#include <utility>
#include <vector>

#include "netplay/messages.h"
#include "relay/wire.h"

namespace netplay {
namespace {

using relay::Kind;

// Both ENet hosts use the same two channels, so a message keeps its kind of delivery on each leg:
// channel 0 carries what must arrive, channel 1 the copies that may be lost.
constexpr int kChannels = 2;
constexpr enet_uint8 kReliableChannel = 0;
constexpr enet_uint8 kQuickChannel = 1;
constexpr std::size_t kMaxLinks = 32;          // the room's machines on the host, with spares
constexpr std::size_t kMaxHeldMessages = 512;  // messages held for a loopback connection being made
constexpr double kAliveMs = 1000;
// The longest sleep of one pass in run. It also bounds how late the thread notices stop or a due
// keep-alive, since neither wakes the select.
constexpr enet_uint32 kWaitMs = 2;
constexpr double kGoodbyeMs = 300;
// Given to ENet as both the minimum and the maximum, so a peer that leaves reliable data
// unacknowledged is given up after about this long whatever its round trip.
constexpr enet_uint32 kEnetTimeoutMs = 10000;

// A steady clock, so that a change of the system's time can't stretch or cut short the waits
// measured with it. Only differences between two readings mean anything.
double now_ms() {
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

// Changes ASCII letters only and ignores the locale: 'b' (98) becomes 98 - 97 + 65 = 66, 'B'.
// Other bytes pass unchanged.
std::string upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// ENet's throttle would thin the game's quick copies out, which make a loss cheap.
void configure_peer(ENetPeer* peer) {
    // The 0 keeps ENet's own default for the retry limit; only the two times are set here.
    enet_peer_timeout(peer, 0, kEnetTimeoutMs, kEnetTimeoutMs);
    // The last argument is the deceleration. At 0 ENet never lowers the share of unreliable
    // packets it lets through when the round trip grows.
    enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL,
                                 ENET_PEER_PACKET_THROTTLE_SCALE, 0);
}

// Only queues the packet; it leaves with the next service or flush of the peer's host. ENet copies
// the bytes, so the caller may reuse its buffer at once.
void send_packet(ENetPeer* peer, bool reliable, const std::uint8_t* bytes, std::size_t size) {
    ENetPacket* packet = enet_packet_create(bytes, size, reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (packet == nullptr) return;
    // ENet owns the packet only when the send succeeds. After a failure it is still ours and would
    // leak if it weren't destroyed here.
    if (enet_peer_send(peer, reliable ? kReliableChannel : kQuickChannel, packet) != 0)
        enet_packet_destroy(packet);
}

// Owns a copy of the bytes, because serve_relay destroys the ENet packet as soon as from_relay
// returns.
struct HeldMessage {
    bool reliable = true;
    std::vector<std::uint8_t> bytes;
};

// One of the session's connections on the loopback side.
struct Link {
    // On the host it is set as soon as the connection is begun; on a joiner it stays null until
    // the local session connects. In both cases it may be used for sending only once connected is
    // true.
    ENetPeer* peer = nullptr;
    bool connected = false;
    std::deque<HeldMessage> pending;  // from the relay, before the connection was made
};

}  // namespace

// All that the thread works on. A frame from the relay goes through serve_relay and from_relay to
// to_session; a session's message goes through serve_session to to_relay, which puts the kind and
// link number in front. The creating thread uses this state alone until start; from then on only
// run services the ENet hosts and changes links, without a lock, until the destructor has joined
// the thread. Code that must touch links or a peer from elsewhere would need its own
// synchronisation.
struct RelayTransport::State {
    bool is_host = false;
    std::string code;
    ENetHost* relay_side = nullptr;
    ENetPeer* relay_peer = nullptr;
    ENetHost* local_side = nullptr;
    std::uint16_t session_port = 0;
    std::map<std::uint8_t, Link> links;  // the host's by the relay's link; a joiner's is 0
    std::thread thread;
    // Atomic because the destructor sets it on another thread while run reads it.
    std::atomic<bool> stop{false};
    // Once set, to_relay drops everything and say_goodbye has nothing to wait for. It is never
    // cleared, so a lost relay isn't reached again through this object.
    bool relay_gone = false;
    double last_sent_ms = 0;

    // Also cleans up when host or join returns early with only some of this made, hence the null
    // checks. The thread must have been joined before, as run uses both hosts without checking.
    ~State() {
        if (local_side != nullptr) enet_host_destroy(local_side);
        if (relay_side != nullptr) enet_host_destroy(relay_side);
    }

    // ---- the relay's side ----

    void to_relay(Kind kind, std::uint8_t link, const std::uint8_t* body, std::size_t size,
                  bool reliable) {
        // The size check keeps the copy below inside the fixed frame buffer. A longer message is
        // dropped without notice to the sender.
        if (relay_gone || size > relay::kMaxGameMessageBytes) return;
        std::uint8_t frame[relay::kMaxFrameBytes];
        frame[0] = static_cast<std::uint8_t>(kind);
        // For kHost and kJoin this byte carries the wire version instead of a link, as host and
        // join pass it in the same parameter.
        frame[1] = link;
        if (size > 0) std::memcpy(frame + relay::kFrameHeaderBytes, body, size);
        send_packet(relay_peer, reliable, frame, relay::kFrameHeaderBytes + size);
        // Any frame counts as a sign of life, so the keep-alive in run is sent only after a quiet
        // stretch.
        last_sent_ms = now_ms();
    }

    // Sent reliably, as the relay would otherwise go on treating the link as open if this one
    // frame were lost.
    void close_to_relay(std::uint8_t link, std::uint32_t why) {
        std::uint8_t reason[4];
        relay::put_u32(why, reason);
        to_relay(Kind::kClose, link, reason, sizeof reason, true);
    }

    // Frames too short for a header, too long or of an unexpected kind are ignored. The kind byte,
    // not the ENet channel, decides how the message is passed on.
    void from_relay(const std::uint8_t* bytes, std::size_t size) {
        if (size < relay::kFrameHeaderBytes || size > relay::kMaxFrameBytes) return;
        const auto kind = static_cast<Kind>(bytes[0]);
        const std::uint8_t link = bytes[1];
        const std::uint8_t* body = bytes + relay::kFrameHeaderBytes;
        const std::size_t body_size = size - relay::kFrameHeaderBytes;
        switch (kind) {
            case Kind::kArrived:
                if (is_host) return arrived(link);
                return;
            case Kind::kReliable:
            case Kind::kQuick: {
                // A joiner has the single link 0 and ignores the number in the frame; the host
                // needs it to tell its joiners apart. Messages for a link already closed find
                // nothing and are dropped.
                const auto found = links.find(is_host ? link : 0);
                if (found != links.end())
                    to_session(&found->second, kind == Kind::kReliable, body, body_size);
                return;
            }
            case Kind::kClose:
                // The body is exactly the four bytes that close_to_relay writes; any other length
                // is ignored and the link stays open.
                if (body_size == 4) close_link(is_host ? link : 0, relay::get_u32(body));
                return;
            default:
                return;
        }
    }

    // Host: a machine joined the room; the session hears of it as a connection.
    void arrived(std::uint8_t link) {
        // Checked before connecting, so a full table or a number in use leaves the existing links
        // as they are. The limit equals the peer slots of local_side.
        if (links.size() >= kMaxLinks || links.count(link) != 0) {
            return close_to_relay(link, relay::kCloseRefused);
        }
        ENetAddress address;
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = session_port;
        // Only begins the connection. Until ENet reports it made, to_session holds what the relay
        // sends for this link.
        ENetPeer* peer = enet_host_connect(local_side, &address, kChannels, 0);
        if (peer == nullptr) return close_to_relay(link, relay::kCloseRefused);
        // The link number itself is stored in the pointer, not an address: link 3 becomes the
        // pointer value 3. link_of and link_number read it back, and it must never be
        // dereferenced.
        peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(link));
        // The entry is made only after the connect succeeded, so a failure leaves no link without
        // a peer behind on the host.
        links[link].peer = peer;
    }

    // The other end let this link go: the session's connection closes with the same reason.
    void close_link(std::uint8_t link, std::uint32_t why) {
        const auto found = links.find(link);
        if (found == links.end()) return;
        ENetPeer* peer = found->second.peer;
        if (peer != nullptr) {
            // With the number cleared and the entry erased below, link_of no longer knows this
            // peer. Its later disconnect event is then not sent back to the relay as a second
            // close.
            peer->data = nullptr;
            // A made connection first delivers what is queued, then closes with the reason. One
            // still being made is reset, which raises no event, and its held messages go with the
            // entry.
            if (found->second.connected)
                enet_peer_disconnect_later(peer, why);
            else
                enet_peer_reset(peer);
        }
        links.erase(found);
    }

    void serve_relay() {
        ENetEvent event;
        // A timeout of 0 takes what is there without waiting, until no event is left; the waiting
        // is done once for both sockets in run.
        while (relay_side != nullptr && enet_host_service(relay_side, &event, 0) > 0) {
            if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                from_relay(event.packet->data, event.packet->dataLength);
                enet_packet_destroy(event.packet);
            } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                lose_relay(event.data);
            }
        }
    }

    // Every connection of the session closes as if the other machines had gone, with the
    // relay's reason (it dropped or refused this machine), which the session reads as the
    // host's.
    void lose_relay(std::uint32_t why) {
        // Set before the links close, so that nothing more is queued for a relay that no longer
        // answers. The loop ends because close_link erases each entry it is given.
        relay_gone = true;
        while (!links.empty()) close_link(links.begin()->first, why);
    }

    // ---- the session's side ----

    void to_session(Link* link, bool reliable, const std::uint8_t* bytes, std::size_t size) {
        if (size > kMaxMessageBytes) return;
        // The held messages keep their order and are sent by session_connected. Beyond
        // kMaxHeldMessages further ones are dropped, which bounds the memory of a connection that
        // never completes.
        if (!link->connected) {
            if (link->pending.size() < kMaxHeldMessages)
                link->pending.push_back({reliable, std::vector<std::uint8_t>(bytes, bytes + size)});
            return;
        }
        send_packet(link->peer, reliable, bytes, size);
    }

    void session_connected(ENetPeer* peer) {
        configure_peer(peer);
        if (!is_host) {
            // The one session of this machine; anything else knocking is let go.
            const auto own = links.find(0);
            // The slot is free only while its entry exists and has no peer. After the session has
            // disconnected, or the relay was lost, the entry is gone and a new connection is reset
            // too.
            if (own == links.end() || own->second.peer != nullptr) return enet_peer_reset(peer);
            peer->data = nullptr;
            own->second.peer = peer;
        }
        Link* link = link_of(peer);
        if (link == nullptr) return;
        // The held messages follow in the same call, before the thread can read another frame from
        // the relay, so newer messages can't overtake them.
        link->connected = true;
        for (const HeldMessage& m : link->pending) {
            send_packet(peer, m.reliable, m.bytes.data(), m.bytes.size());
        }
        link->pending.clear();
    }

    // Returns null for a peer that no longer belongs to a link. Comparing the stored peer matters
    // because ENet reuses its peer slots: a number alone could lead to another connection's entry.
    Link* link_of(const ENetPeer* peer) {
        if (!is_host) {
            const auto found = links.find(0);
            return found != links.end() && found->second.peer == peer ? &found->second : nullptr;
        }
        if (peer->data == nullptr) return nullptr;
        const auto found =
            links.find(static_cast<std::uint8_t>(reinterpret_cast<std::uintptr_t>(peer->data)));
        return found != links.end() && found->second.peer == peer ? &found->second : nullptr;
    }

    // Meaningful only after link_of has found the peer, since a cleared peer would read as 0 on
    // the host.
    std::uint8_t link_number(const ENetPeer* peer) const {
        return is_host ? static_cast<std::uint8_t>(reinterpret_cast<std::uintptr_t>(peer->data))
                       : 0;
    }

    void serve_session() {
        ENetEvent event;
        while (local_side != nullptr && enet_host_service(local_side, &event, 0) > 0) {
            switch (event.type) {
                case ENET_EVENT_TYPE_CONNECT:
                    session_connected(event.peer);
                    break;
                case ENET_EVENT_TYPE_RECEIVE:
                    if (link_of(event.peer) != nullptr) {
                        const bool reliable = event.channelID == kReliableChannel;
                        to_relay(reliable ? Kind::kReliable : Kind::kQuick, link_number(event.peer),
                                 event.packet->data, event.packet->dataLength, reliable);
                    }
                    // A received packet belongs to us whether or not it was passed on; to_relay
                    // has copied it by now.
                    enet_packet_destroy(event.packet);
                    break;
                case ENET_EVENT_TYPE_DISCONNECT:
                    if (link_of(event.peer) != nullptr) {
                        // The number is read and the entry erased before the close goes out. This
                        // event also comes when a connection begun in arrived fails, so the relay
                        // hears of that as well.
                        const std::uint8_t link = link_number(event.peer);
                        links.erase(link);
                        close_to_relay(link, event.data);
                    }
                    break;
                case ENET_EVENT_TYPE_NONE:
                    break;
            }
        }
    }

    // ---- the thread ----

    void run() {
        while (!stop) {
            // select overwrites the set with the sockets that are ready, so it is filled anew on
            // each pass. Its result isn't needed: both hosts are serviced anyway, which also lets
            // ENet do its resends and timeouts.
            ENetSocketSet readable;
            ENET_SOCKETSET_EMPTY(readable);
            ENET_SOCKETSET_ADD(readable, relay_side->socket);
            ENET_SOCKETSET_ADD(readable, local_side->socket);
            enet_socketset_select(std::max(relay_side->socket, local_side->socket), &readable,
                                  nullptr, kWaitMs);
            serve_relay();
            serve_session();
            // With the last frame sent at 5000 ms, the next keep-alive is due at 6000 ms. It goes
            // unreliably, as another follows a second later if the quiet lasts.
            if (now_ms() - last_sent_ms >= kAliveMs) to_relay(Kind::kAlive, 0, nullptr, 0, false);
            // serve_session queues frames for the relay after the relay's host was serviced;
            // without this flush they would wait for the next pass, up to kWaitMs longer.
            enet_host_flush(relay_side);
            enet_host_flush(local_side);
        }
    }

    // Both ENet hosts must exist by now, and session_port on the host or link 0 on a joiner must
    // be set, as run uses them from its first pass.
    void start() {
        thread = std::thread([this] { run(); });
    }

    // What is still queued for the relay goes, then the goodbye.
    void say_goodbye() {
        if (relay_gone || relay_peer == nullptr) return;
        enet_peer_disconnect_later(relay_peer, 0);
        const double started = now_ms();
        ENetEvent event;
        while (now_ms() - started < kGoodbyeMs) {
            const int served = enet_host_service(relay_side, &event, 10);
            if (served < 0) break;
            // Frames that still arrive are thrown away, but their packets must be freed.
            if (served > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
            if (served > 0 && event.type == ENET_EVENT_TYPE_DISCONNECT) break;
        }
    }
};

namespace {

bool fail(const std::string& message, std::string* error) {
    *error = message;
    return false;
}

// Connects to the relay and waits for the connection; false with a message.
bool reach_relay(RelayTransport::State* s, const std::string& host, std::uint16_t port,
                 int timeout_ms, std::string* error) {
    // A static local, so ENet is initialised once per process, even with several callers at once;
    // a failure is remembered and not tried again.
    static const bool started = enet_initialize() == 0;
    if (!started) return fail("cannot start ENet", error);
    ENetAddress address;
    if (enet_address_set_host(&address, host.c_str()) != 0)
        return fail("cannot find the relay '" + host + "'", error);
    address.port = port;
    // One peer slot is enough for the relay, and the null address means that no fixed port is
    // bound.
    s->relay_side = enet_host_create(nullptr, 1, kChannels, 0, 0);
    if (s->relay_side == nullptr) return fail("cannot open a UDP socket", error);
    s->relay_side->maximumPacketSize = relay::kMaxFrameBytes;
    // The wire version travels as the connect data, so the relay has it before the first frame.
    s->relay_peer = enet_host_connect(s->relay_side, &address, kChannels, relay::kWireVersion);
    const std::string where = "the relay at " + host + ":" + std::to_string(port);
    if (s->relay_peer == nullptr) return fail("cannot connect to " + where, error);
    ENetEvent event;
    const double started_ms = now_ms();
    // Waits in steps of 20 ms to check the deadline. A disconnect event here means that the
    // attempt failed, so it ends the wait early.
    while (now_ms() - started_ms < timeout_ms) {
        const int served = enet_host_service(s->relay_side, &event, 20);
        if (served > 0 && event.type == ENET_EVENT_TYPE_CONNECT) {
            configure_peer(s->relay_peer);
            return true;
        }
        if (served < 0 || (served > 0 && event.type == ENET_EVENT_TYPE_DISCONNECT)) break;
    }
    s->relay_gone = true;
    return fail("cannot reach " + where, error);
}

// Waits for the relay's answer to a host or join: the frame, or false with a message.
bool await_answer(RelayTransport::State* s, int timeout_ms, std::vector<std::uint8_t>* answer,
                  std::string* error) {
    ENetEvent event;
    const double started_ms = now_ms();
    while (now_ms() - started_ms < timeout_ms) {
        const int served = enet_host_service(s->relay_side, &event, 20);
        if (served < 0) break;
        if (served == 0) continue;
        if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
            s->relay_gone = true;
            return fail("the relay closed the connection", error);
        }
        if (event.type != ENET_EVENT_TYPE_RECEIVE) continue;
        answer->assign(event.packet->data, event.packet->data + event.packet->dataLength);
        enet_packet_destroy(event.packet);
        // The length is checked before the first two bytes are read. In a refusal the second byte
        // holds the reason, not a link.
        if (answer->size() >= relay::kFrameHeaderBytes &&
            (*answer)[0] == static_cast<std::uint8_t>(Kind::kRefused)) {
            return fail(std::string("the relay refused: ") +
                            relay::refusal_text(static_cast<relay::Refusal>((*answer)[1])),
                        error);
        }
        return true;
    }
    return fail("the relay did not answer", error);
}

}  // namespace

std::unique_ptr<RelayTransport> RelayTransport::host(const std::string& relay_host,
                                                     std::uint16_t relay_port, int timeout_ms,
                                                     std::string* error) {
    auto state = std::make_unique<State>();
    state->is_host = true;
    if (!reach_relay(state.get(), relay_host, relay_port, timeout_ms, error)) return nullptr;
    state->to_relay(Kind::kHost, relay::kWireVersion, nullptr, 0, true);
    enet_host_flush(state->relay_side);
    std::vector<std::uint8_t> answer;
    if (!await_answer(state.get(), timeout_ms, &answer, error)) return nullptr;
    // The exact length is tested first, so reading the first byte and the code's letters below
    // can't run past the answer.
    if (answer.size() != relay::kFrameHeaderBytes + relay::kCodeLetters ||
        answer[0] != static_cast<std::uint8_t>(Kind::kRoom)) {
        *error = "the relay answered something else than a room";
        return nullptr;
    }
    state->code.assign(answer.begin() + relay::kFrameHeaderBytes, answer.end());
    // Without an address of its own, as this side only connects out to the session, with one peer
    // for each link. The thread isn't started yet because the session's port is unknown until
    // serve_host.
    state->local_side = enet_host_create(nullptr, kMaxLinks, kChannels, 0, 0);
    if (state->local_side == nullptr) {
        *error = "cannot open a UDP socket";
        return nullptr;
    }
    state->local_side->maximumPacketSize = kMaxMessageBytes;
    return std::unique_ptr<RelayTransport>(new RelayTransport(std::move(state)));
}

std::unique_ptr<RelayTransport> RelayTransport::join(const std::string& relay_host,
                                                     std::uint16_t relay_port,
                                                     const std::string& code, int timeout_ms,
                                                     std::string* error) {
    // Checked before any connection is made, so a mistyped code fails at once.
    if (!relay::is_room_code(code)) {
        *error = "'" + code + "' is not a room's code: six letters";
        return nullptr;
    }
    auto state = std::make_unique<State>();
    state->code = upper(code);
    if (!reach_relay(state.get(), relay_host, relay_port, timeout_ms, error)) return nullptr;
    state->to_relay(Kind::kJoin, relay::kWireVersion,
                    reinterpret_cast<const std::uint8_t*>(state->code.data()), state->code.size(),
                    true);
    enet_host_flush(state->relay_side);
    std::vector<std::uint8_t> answer;
    if (!await_answer(state.get(), timeout_ms, &answer, error)) return nullptr;
    if (answer.size() != relay::kFrameHeaderBytes ||
        answer[0] != static_cast<std::uint8_t>(Kind::kAccepted)) {
        *error = "the relay answered something else than a welcome";
        return nullptr;
    }
    ENetAddress address;
    enet_address_set_host_ip(&address, "127.0.0.1");
    // Port 0 lets the system choose a free one. ENet stores the port it got in the host's address,
    // where local_port reads it.
    address.port = 0;
    // The roles are reversed compared with the host: here the session connects to us, and one slot
    // suffices for the one session.
    state->local_side = enet_host_create(&address, 1, kChannels, 0, 0);
    if (state->local_side == nullptr) {
        *error = "cannot open a loopback UDP port";
        return nullptr;
    }
    state->local_side->maximumPacketSize = kMaxMessageBytes;
    // Must exist before the thread starts, since session_connected turns away every connection
    // when the entry is missing.
    state->links[0];  // holds what the host says before the session is connected
    state->start();
    return std::unique_ptr<RelayTransport>(new RelayTransport(std::move(state)));
}

RelayTransport::RelayTransport(std::unique_ptr<State> state) : state_(std::move(state)) {}

// The order matters: the thread is stopped and joined before say_goodbye uses the relay's host,
// and State destroys both hosts only after that.
RelayTransport::~RelayTransport() {
    state_->stop = true;
    if (state_->thread.joinable()) state_->thread.join();
    state_->say_goodbye();
}

const std::string& RelayTransport::code() const {
    return state_->code;
}

void RelayTransport::serve_host(std::uint16_t session_port) {
    // A second call changes nothing: the port of the first one stays in use.
    if (state_->thread.joinable()) return;
    state_->session_port = session_port;
    state_->start();
}

// Meant for a joiner, whose session connects to this port; join has bound it before returning.
std::uint16_t RelayTransport::local_port() const {
    return state_->local_side->address.port;
}

namespace {

constexpr int kReachRelayMs = 10000;

}  // namespace

std::unique_ptr<Session> open_host_session(HostSettings settings, const NetplayOptions& options,
                                           std::unique_ptr<RelayTransport>* transport,
                                           std::string* error) {
    // Without a relay the session is opened directly and *transport is left as it was.
    if (options.relay.empty()) return Session::host(settings, error);
    *transport = RelayTransport::host(options.relay, static_cast<std::uint16_t>(options.relay_port),
                                      kReachRelayMs, error);
    if (!*transport) return nullptr;
    // The session takes any free loopback port, as its only peers are the connections that arrived
    // makes. The port is known only once the session exists, so serve_host comes after it.
    settings.port = 0;
    settings.loopback = true;
    auto session = Session::host(settings, error);
    if (session) (*transport)->serve_host(session->port());
    return session;
}

std::unique_ptr<Session> open_join_session(JoinSettings settings, const NetplayOptions& options,
                                           std::unique_ptr<RelayTransport>* transport,
                                           std::string* error) {
    if (options.relay.empty()) return Session::join(settings, error);
    *transport = RelayTransport::join(options.relay, static_cast<std::uint16_t>(options.relay_port),
                                      options.address, kReachRelayMs, error);
    if (!*transport) return nullptr;
    // The thread already runs when join returns, so the session's connection is answered at once.
    // In this mode options.address held the room's code, so the session's real target is set here.
    settings.host = "127.0.0.1";
    settings.port = (*transport)->local_port();
    return Session::join(settings, error);
}

}  // namespace netplay
