// The relay's servers (see relay_server.h). Two threads share the relay under one mutex:
// libwebsockets' event loop serves WebSocket and HTTP, and a thread of ENet's own serves
// ENet and the relay's ticks. Each pass of ENet's service walks every connection, so the
// ENet thread serves at most once every kEnetPassMs: under load a pass takes in everything
// that came meanwhile, and a message waits at most that long for it.
#include "relay/relay_server.h"

#include <enet/enet.h>
#include <libwebsockets.h>
#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace relay {
namespace {

// Reliable and quick frames travel on separate channels because ENet orders each channel by
// itself: a quick frame does not wait for a lost reliable one to be sent again.
constexpr int kEnetChannels = 2;
constexpr enet_uint8 kReliableChannel = 0;
constexpr enet_uint8 kQuickChannel = 1;
constexpr int kMaxEnetPeers = 4095;  // ENet's largest
constexpr std::size_t kMaxIncomingPerPeer = 16 * 1024;
// Commands queued for a peer (ENet) or bytes for a WebSocket beyond which it cannot keep up:
// it is dropped rather than let memory grow or the others wait.
constexpr std::size_t kMaxQueuedCommands = 2048;
constexpr std::size_t kMaxQueuedBytes = 256 * 1024;
// At 0.25 ms a pass, the ENet thread makes at most 1000 / 0.25 = 4000 passes a second.
constexpr double kEnetPassMs = 0.25;
// An idle ENet thread still wakes this often, which is what keeps the ticks coming and lets it see
// that the server is stopping.
constexpr enet_uint32 kEnetWaitMs = 5;
constexpr double kTickMs = 100;
constexpr enet_uint32 kEnetTimeoutMs = 10000;

// Milliseconds on a clock that never runs backwards. Only differences between two readings mean
// anything, and a change of the system's time cannot disturb timeouts or rates.
double now_ms() {
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

// Gives the relay its random numbers, spread evenly over 0 to bound - 1 without the bias of a
// plain remainder. Server::open starts libsodium before the first use.
std::uint32_t random_below(std::uint32_t bound) {
    return randombytes_uniform(bound);
}

// One browser's connection.
struct WsConnection {
    struct lws* wsi = nullptr;
    ClientId id = 0;
    std::deque<std::vector<unsigned char>> queue;  // each with LWS_PRE bytes in front
    // Counts the frames alone, without the LWS_PRE bytes in front of each; send_ws and
    // ws_writeable must add and subtract the same size.
    std::size_t queued_bytes = 0;
    std::vector<std::uint8_t> incoming;  // the fragments of the message being received
    bool oversized = false;              // the message being received is too long
    // Set once the relay has let go of the connection: what is queued is still written, then
    // ws_writeable closes it.
    bool closing = false;
    bool known = true;  // the relay still knows it
    bool wake = false;  // waits for the event loop to ask for its writes
};

}  // namespace

// Joins the two transports to the relay: it turns their events into relay calls and, as the
// relay's sink, turns the relay's requests back into ENet packets and WebSocket messages. The
// relay keeps a pointer to it, so it must stay at one address, which the unique_ptr in Server
// ensures. Apart from the atomic flag, what both threads touch while running is guarded by the
// mutex.
struct Server::State : Sink {
    ServerOptions options;
    Relay relay;
    ENetHost* enet = nullptr;
    struct lws_context* context = nullptr;
    int ws_port = -1;
    int metrics_port = -1;
    // Atomic because both loops, and stop, use it without holding the mutex.
    std::atomic<bool> stopping{false};
    // Shared by both transports, so an id is found in at most one of the two maps. It starts at 1
    // because an ENet peer carries its id in its data pointer, where 0 would read as null, the
    // mark of a peer the relay no longer knows.
    ClientId next_id = 1;
    std::unordered_map<ClientId, ENetPeer*> peers;
    // Does not own the connections: an entry goes when the relay lets go of one, while the object
    // lives until ws_closed.
    std::unordered_map<ClientId, WsConnection*> sockets;
    // Ids noted by send, which runs inside a call of the relay; dropping them there would enter
    // the relay again halfway through its work. drop_slow empties the list afterwards, so it must
    // follow the calls that can send.
    std::vector<ClientId> slow;
    double last_tick_ms = 0;
    // The relay, ENet and the connections' queues; libwebsockets may call back while it is
    // held (a connection closed by a call), hence recursive.
    std::recursive_mutex mutex;
    std::thread enet_thread;
    std::thread::id loop_thread;         // libwebsockets' event loop
    std::vector<WsConnection*> to_wake;  // written to from the ENet thread

    explicit State(const ServerOptions& o) : options(o), relay(o.limits, random_below, this) {}

    // ---- what the relay asks ----

    void send(ClientId to, bool reliable, const std::uint8_t* bytes, std::size_t size) override {
        if (const auto peer = peers.find(to); peer != peers.end()) {
            return send_enet(to, peer->second, reliable, bytes, size);
        }
        // A WebSocket runs over TCP, which delivers everything in order, so the reliable flag has
        // no use here. An id in neither map is passed over silently.
        if (const auto socket = sockets.find(to); socket != sockets.end()) {
            send_ws(socket->second, bytes, size);
        }
    }

    void send_enet(ClientId id, ENetPeer* peer, bool reliable, const std::uint8_t* bytes,
                   std::size_t size) {
        if (enet_list_size(&peer->outgoingCommands) > kMaxQueuedCommands) {
            slow.push_back(id);
            return;
        }
        ENetPacket* packet =
            enet_packet_create(bytes, size, reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
        if (packet == nullptr) return;
        // ENet takes the packet over only when the send succeeds; after a failure it is still ours
        // and would leak.
        if (enet_peer_send(peer, reliable ? kReliableChannel : kQuickChannel, packet) != 0)
            enet_packet_destroy(packet);
    }

    void send_ws(WsConnection* c, const std::uint8_t* bytes, std::size_t size) {
        // The limit is 262144 bytes. With 262100 waiting, a frame of 44 still fits exactly, while
        // one of 100 is not queued and marks the connection as slow.
        if (c->queued_bytes + size > kMaxQueuedBytes) {
            slow.push_back(c->id);
            return;
        }
        // lws_write puts the WebSocket header directly in front of the bytes it is given, so
        // LWS_PRE bytes must be free there.
        std::vector<unsigned char> message(LWS_PRE + size);
        std::memcpy(message.data() + LWS_PRE, bytes, size);
        c->queue.push_back(std::move(message));
        c->queued_bytes += size;
        ask_to_write(c);
    }

    // libwebsockets is told from its own thread only: the ENet thread leaves a note and
    // wakes it.
    void ask_to_write(WsConnection* c) {
        // loop_thread is set before the ENet thread starts, so it can be read from either thread.
        if (std::this_thread::get_id() == loop_thread) {
            lws_callback_on_writable(c->wsi);
            return;
        }
        // The flag keeps a connection in to_wake at most once, however many frames are queued for
        // it before the loop wakes.
        if (!c->wake) {
            c->wake = true;
            to_wake.push_back(c);
        }
    }

    // Runs on the event loop's thread, after lws_cancel_service has woken it. A repeated call
    // finds the list empty and does nothing.
    void wake_writers() {
        for (WsConnection* c : to_wake) {
            c->wake = false;
            lws_callback_on_writable(c->wsi);
        }
        to_wake.clear();
    }

    void close(ClientId client, std::uint32_t why) override {
        if (const auto peer = peers.find(client); peer != peers.end()) {
            // With the data cleared, whatever ENet still reports of this peer, its disconnection
            // included, is no longer passed to the relay, which has already forgotten it.
            peer->second->data = nullptr;
            // Disconnects only after the packets already queued have gone, so a last message to
            // the machine still arrives.
            enet_peer_disconnect_later(peer->second, why);
            peers.erase(peer);
            return;
        }
        if (const auto socket = sockets.find(client); socket != sockets.end()) {
            // The object must outlive its map entry: its queue is still to be written, and
            // libwebsockets' slot still points to it.
            socket->second->closing = true;
            socket->second->known = false;
            ask_to_write(socket->second);
            sockets.erase(socket);
        }
    }

    // Machines that could not keep up go once the relay is done with what made them so.
    void drop_slow() {
        // Dropping one machine may make the relay send to others and find more slow ones, so each
        // id is taken off before the call and the loop goes on until none is left.
        while (!slow.empty()) {
            const ClientId id = slow.back();
            slow.pop_back();
            relay.drop(id, Drop::kSlow);
        }
    }

    // ---- ENet ----

    // One pass: ENet sends what waits and reads what came (up to 256 datagrams), then the
    // events it read are handled, and what they sent goes out. Each call of enet_host_service
    // that finds no event waiting walks every connection twice, so the events after the first
    // are taken with enet_host_check_events, which only hands out what was read.
    void serve_enet() {
        ENetEvent event;
        if (enet_host_service(enet, &event, 0) > 0) {
            do {
                handle_enet(event);
                drop_slow();
            } while (enet_host_check_events(enet, &event) > 0);
        }
        enet_host_flush(enet);
    }

    // Hands one ENet event to the relay. A peer whose data is null was closed by the relay, and
    // its events stop here.
    void handle_enet(const ENetEvent& event) {
        switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT:
                enet_connected(event.peer);
                break;
            case ENET_EVENT_TYPE_RECEIVE:
                if (event.peer->data != nullptr) {
                    relay.receive(reinterpret_cast<std::uintptr_t>(event.peer->data),
                                  event.packet->data, event.packet->dataLength, now_ms());
                }
                // A received packet belongs to the caller, so it is freed even when its peer is no
                // longer known.
                enet_packet_destroy(event.packet);
                break;
            case ENET_EVENT_TYPE_DISCONNECT:
                if (event.peer->data != nullptr) {
                    const ClientId id = reinterpret_cast<std::uintptr_t>(event.peer->data);
                    // ENet uses its peer slots again for later connections, so the old id must not
                    // stay behind in this one.
                    event.peer->data = nullptr;
                    peers.erase(id);
                    relay.disconnect(id);
                }
                break;
            case ENET_EVENT_TYPE_NONE:
                break;
        }
    }

    void enet_connected(ENetPeer* peer) {
        // The 0 keeps ENet's default retry limit; equal minimum and maximum make a peer time out
        // after 10 seconds without acknowledging a reliable packet.
        enet_peer_timeout(peer, 0, kEnetTimeoutMs, kEnetTimeoutMs);
        // The game's quick frames must not be thinned by ENet's throttle.
        enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL,
                                     ENET_PEER_PACKET_THROTTLE_SCALE, 0);
        const ClientId id = next_id++;
        peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
        // Entered before the relay hears of the machine, so that anything sent to it from then on
        // finds its peer.
        peers[id] = peer;
        char address[64] = "?";
        enet_address_get_host_ip(&peer->address, address, sizeof address);
        relay.connect(id, address, now_ms());
    }

    void serve_enet_thread() {
        while (!stopping) {
            enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
            // Waits without the mutex, so the event loop can work meanwhile, and returns early
            // when a datagram arrives.
            enet_socket_wait(enet->socket, &condition, kEnetWaitMs);
            const double started = now_ms();
            {
                std::lock_guard<std::recursive_mutex> lock(mutex);
                serve_enet();
                if (started - last_tick_ms >= kTickMs) {
                    relay.tick(started);
                    drop_slow();
                    last_tick_ms = started;
                    enet_host_flush(enet);
                }
                // send could only note these connections from this thread. lws_cancel_service may
                // be called from another thread, and makes the event loop run wake_writers.
                if (!to_wake.empty()) lws_cancel_service(context);
            }
            const double spent = now_ms() - started;
            // The time is counted from the end of the wait, with the lock included: a pass of 0.1
            // ms sleeps another 0.15 ms, one of 0.4 ms not at all. The sleep is outside the lock.
            if (spent < kEnetPassMs) {
                std::this_thread::sleep_for(
                    std::chrono::duration<double, std::milli>(kEnetPassMs - spent));
            }
        }
    }

    // ---- WebSocket and HTTP ----

    int ws_established(struct lws* wsi, WsConnection** slot) {
        auto* c = new WsConnection;
        c->wsi = wsi;
        c->id = next_id++;
        *slot = c;
        sockets[c->id] = c;
        char address[64] = "?";
        lws_get_peer_simple(wsi, address, sizeof address);
        relay.connect(c->id, address, now_ms());
        return 0;
    }

    int ws_receive(struct lws* wsi, WsConnection* c, const void* in, std::size_t length) {
        // The relay has already closed this connection; what still arrives before the socket goes
        // is ignored.
        if (!c->known) return 0;
        if (lws_is_first_fragment(wsi)) {
            c->incoming.clear();
            c->oversized = false;
        }
        // Checked before the fragment is stored, so the buffer never grows past kMaxFrameBytes. A
        // message of exactly that length passes.
        if (c->oversized || c->incoming.size() + length > kMaxFrameBytes) {
            c->oversized = true;
        } else {
            const auto* bytes = static_cast<const std::uint8_t*>(in);
            c->incoming.insert(c->incoming.end(), bytes, bytes + length);
        }
        // An oversized message is reported at once, without waiting for its last fragment.
        if (!lws_is_final_fragment(wsi) && !c->oversized) return 0;
        if (c->oversized) {
            // Its length alone is passed on: the relay drops the machine for it.
            relay.receive(c->id, nullptr, kMaxFrameBytes + 1, now_ms());
        } else {
            relay.receive(c->id, c->incoming.data(), c->incoming.size(), now_ms());
        }
        drop_slow();
        // Sends what the relay has just forwarded to ENet peers now, rather than at the ENet
        // thread's next pass. This is allowed here because the callback holds the mutex.
        enet_host_flush(enet);
        return 0;
    }

    // Writes one message per call, as libwebsockets expects, and asks to be called again while
    // more are queued. A closing connection gets one further call with the queue empty, and
    // returning -1 there closes it.
    int ws_writeable(struct lws* wsi, WsConnection* c) {
        if (!c->queue.empty()) {
            std::vector<unsigned char> message = std::move(c->queue.front());
            c->queue.pop_front();
            const std::size_t size = message.size() - LWS_PRE;
            c->queued_bytes -= size;
            if (lws_write(wsi, message.data() + LWS_PRE, size, LWS_WRITE_BINARY) <
                static_cast<int>(size)) {
                return -1;
            }
            if (!c->queue.empty() || c->closing) lws_callback_on_writable(wsi);
            return 0;
        }
        if (c->closing) {
            lws_close_reason(wsi, LWS_CLOSE_STATUS_NORMAL, nullptr, 0);
            return -1;
        }
        return 0;
    }

    void ws_closed(WsConnection** slot) {
        WsConnection* c = *slot;
        if (c == nullptr) return;
        // If the relay closed the connection itself, it has already left the map and the relay,
        // and must not be reported again.
        if (c->known) {
            sockets.erase(c->id);
            relay.disconnect(c->id);
            drop_slow();
        }
        // The ENet thread may have noted the connection since the last wake; left in the list,
        // wake_writers would use it after its deletion.
        to_wake.erase(std::remove(to_wake.begin(), to_wake.end(), c), to_wake.end());
        delete c;
        *slot = nullptr;
    }

    // Answers a plain HTTP request in a single write. A result of -1 makes libwebsockets close the
    // connection, 0 keeps it for the next request.
    int http_request(struct lws* wsi, const char* uri) {
        std::string body;
        if (std::strcmp(uri, "/metrics") == 0) {
            body = relay.metrics();
        } else if (std::strcmp(uri, "/health") == 0) {
            body = "ok\n";
        } else {
            return lws_return_http_status(wsi, HTTP_STATUS_NOT_FOUND, nullptr) ||
                           lws_http_transaction_completed(wsi)
                       ? -1
                       : 0;
        }
        // Holds LWS_PRE bytes, 1024 for the headers, and the body's size on top, so the body fits
        // from start whatever its length.
        std::vector<unsigned char> out(LWS_PRE + 1024 + body.size());
        unsigned char* start = out.data() + LWS_PRE;
        unsigned char* p = start;
        unsigned char* end = out.data() + LWS_PRE + 1024;
        if (lws_add_http_common_headers(wsi, HTTP_STATUS_OK, "text/plain; version=0.0.4",
                                        body.size(), &p, end) ||
            lws_finalize_write_http_header(wsi, start, &p, end)) {
            return -1;
        }
        // The headers have already been written out by the finalizing call, so their space is used
        // again for the body.
        std::memcpy(start, body.data(), body.size());
        if (lws_write(wsi, start, body.size(), LWS_WRITE_HTTP_FINAL) <
            static_cast<int>(body.size())) {
            return -1;
        }
        return lws_http_transaction_completed(wsi) ? -1 : 0;
    }

    static int callback(struct lws* wsi, enum lws_callback_reasons reason, void* user, void* in,
                        std::size_t length) {
        struct lws_context* context = lws_get_context(wsi);
        auto* state = context != nullptr ? static_cast<State*>(lws_context_user(context)) : nullptr;
        // The session memory holds just a pointer, null until ws_established fills it. For some
        // callbacks user itself may be null, so slot is followed only in the cases that belong to
        // a WebSocket.
        auto** slot = static_cast<WsConnection**>(user);
        if (state == nullptr) return lws_callback_http_dummy(wsi, reason, user, in, length);
        // Taken for each event, since the ENet thread uses the same relay and queues. A callback
        // that libwebsockets makes from within another locks again on the same thread.
        std::lock_guard<std::recursive_mutex> lock(state->mutex);
        switch (reason) {
            case LWS_CALLBACK_EVENT_WAIT_CANCELLED:
                state->wake_writers();
                return 0;
            case LWS_CALLBACK_HTTP:
                return state->http_request(wsi, static_cast<const char*>(in));
            case LWS_CALLBACK_ESTABLISHED:
                return state->ws_established(wsi, slot);
            case LWS_CALLBACK_RECEIVE:
                return *slot != nullptr ? state->ws_receive(wsi, *slot, in, length) : -1;
            case LWS_CALLBACK_SERVER_WRITEABLE:
                return *slot != nullptr ? state->ws_writeable(wsi, *slot) : 0;
            case LWS_CALLBACK_CLOSED:
                state->ws_closed(slot);
                return 0;
            default:
                return lws_callback_http_dummy(wsi, reason, user, in, length);
        }
    }
};

namespace {

// libwebsockets gives plain HTTP requests to a table's first entry, so this port answers /metrics
// and /health too. The entry of nulls ends the table.
const struct lws_protocols kWsProtocols[] = {
    {"http", Server::State::callback, sizeof(WsConnection*), kMaxFrameBytes, 0, nullptr, 0},
    {"tarvelix-relay", Server::State::callback, sizeof(WsConnection*), kMaxFrameBytes, 0, nullptr,
     0},
    {nullptr, nullptr, 0, 0, 0, nullptr, 0}};
const struct lws_protocols kHttpProtocols[] = {
    {"http", Server::State::callback, sizeof(WsConnection*), 0, 0, nullptr, 0},
    {nullptr, nullptr, 0, 0, 0, nullptr, 0}};

// Returns false in every case, so that a caller can set the error and return in one statement.
bool fail(const std::string& message, std::string* error) {
    *error = message;
    return false;
}

bool open_enet(Server::State* s, std::string* error) {
    if (enet_initialize() != 0) return fail("cannot start ENet", error);
    ENetAddress address;
    address.host = ENET_HOST_ANY;
    if (s->options.loopback) enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = static_cast<enet_uint16>(s->options.port);
    s->enet = enet_host_create(&address, kMaxEnetPeers, kEnetChannels, 0, 0);
    if (s->enet == nullptr) {
        return fail("cannot open UDP port " + std::to_string(s->options.port) + " (taken?)", error);
    }
    // ENet applies this both ways: a longer packet is neither accepted from a peer nor sent to
    // one.
    s->enet->maximumPacketSize = kMaxFrameBytes;
    // Bounds, for each peer, the bytes received but not yet handed out as events.
    s->enet->maximumWaitingData = kMaxIncomingPerPeer;
    return true;
}

struct lws_vhost* open_vhost(Server::State* s, const char* name, int port,
                             const struct lws_protocols* protocols) {
    struct lws_context_creation_info info;
    std::memset(&info, 0, sizeof info);
    info.vhost_name = name;
    info.port = port;
    info.protocols = protocols;
    // A negative port does not listen, so it needs no interface.
    if (s->options.loopback && port >= 0) info.iface = "127.0.0.1";
    return lws_create_vhost(s->context, &info);
}

bool open_lws(Server::State* s, std::string* error) {
    lws_set_log_level(LLL_ERR, nullptr);
    struct lws_context_creation_info info;
    std::memset(&info, 0, sizeof info);
    // The context itself listens nowhere; each port gets a vhost of its own below, with its own
    // protocols.
    info.options = LWS_SERVER_OPTION_EXPLICIT_VHOSTS;
    info.port = CONTEXT_PORT_NO_LISTEN;
    info.gid = -1;
    info.uid = -1;
    // callback gets its State back through this pointer.
    info.user = s;
    s->context = lws_create_context(&info);
    if (s->context == nullptr) return fail("cannot start libwebsockets", error);
    // make_tuple turns the two protocol tables, which differ in length, into plain pointers, so
    // both rows have one type and fit in one list.
    for (const auto& [port, protocols, name, result] :
         {std::make_tuple(s->options.ws_port, kWsProtocols, "websocket", &s->ws_port),
          std::make_tuple(s->options.metrics_port, kHttpProtocols, "metrics", &s->metrics_port)}) {
        // A negative port turns the service off, and its result stays at -1, which run checks.
        if (port < 0) continue;
        struct lws_vhost* vhost = open_vhost(s, name, port, protocols);
        if (vhost == nullptr) {
            return fail("cannot open TCP port " + std::to_string(port) + " (taken?)", error);
        }
        *result = lws_get_vhost_listen_port(vhost);
    }
    return true;
}

}  // namespace

std::unique_ptr<Server> Server::open(const ServerOptions& options, std::string* error) {
    if (sodium_init() < 0) {
        *error = "cannot start libsodium";
        return nullptr;
    }
    auto state = std::make_unique<State>(options);
    if (!open_enet(state.get(), error)) return nullptr;
    // Made before libwebsockets is opened, so that if that fails the destructor releases the ENet
    // host and any context already created.
    std::unique_ptr<Server> server(new Server(std::move(state)));
    if (!open_lws(server->state_.get(), error)) return nullptr;
    return server;
}

Server::Server(std::unique_ptr<State> state) : state_(std::move(state)) {}

Server::~Server() {
    // The context goes first: closing its WebSockets runs ws_closed, through which the relay may
    // still send to ENet peers, so the ENet host must exist until then.
    if (state_->context != nullptr) lws_context_destroy(state_->context);
    if (state_->enet != nullptr) enet_host_destroy(state_->enet);
}

int Server::port() const {
    return state_->enet->address.port;
}
int Server::ws_port() const {
    return state_->ws_port;
}
int Server::metrics_port() const {
    return state_->metrics_port;
}

// Serves until stop is called or libwebsockets fails. The calling thread becomes the event loop,
// and ENet gets a thread of its own.
void Server::run() {
    State& s = *state_;
    if (s.ws_port < 0 && s.metrics_port < 0) {
        // Nothing for libwebsockets to serve (its loop would find nothing to wait on).
        s.serve_enet_thread();
        return;
    }
    // Must be set before the ENet thread starts, since ask_to_write compares against it from both
    // threads.
    s.loop_thread = std::this_thread::get_id();
    s.enet_thread = std::thread([&s] { s.serve_enet_thread(); });
    while (!s.stopping) {
        if (lws_service(s.context, 0) < 0) break;
    }
    // When the loop ended through an error, nobody has called stop; without this the join would
    // wait forever.
    s.stopping = true;
    s.enet_thread.join();
}

void Server::stop() {
    // The flag is set before the wake-up: the other way round, the loop could wake, see no reason
    // to end and go back to waiting. The ENet thread needs no waking, as its wait is short.
    state_->stopping = true;
    if (state_->context != nullptr) lws_cancel_service(state_->context);
}

}  // namespace relay
