// The relay's test clients (see relay_clients.h).
#include "relay_clients.h"

#include <arpa/inet.h>
#include <libwebsockets.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace relay_clients {
namespace {

// Steady, so a change of the wall clock can't stretch or cut a timeout. Only differences between
// two readings mean anything.
double now_ms() {
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

}  // namespace

// Two header bytes, then the body as it is, with no length field: an empty body gives a frame of
// exactly 2 bytes.
Bytes frame(std::uint8_t kind, std::uint8_t link, const std::string& body) {
    Bytes bytes(2 + body.size());
    bytes[0] = kind;
    bytes[1] = link;
    std::memcpy(bytes.data() + 2, body.data(), body.size());
    return bytes;
}

// Blocks until the connection stands or about three seconds have passed. On failure connected_
// stays false, and send, receive, serve and leave then return without touching host_ or peer_.
EnetClient::EnetClient(const std::string& local_ip, int relay_port) {
    // ENet is initialised once per process, by the first client made; later clients reuse the
    // result.
    static const bool started = enet_initialize() == 0;
    if (!started) return;
    ENetAddress local;
    enet_address_set_host_ip(&local, local_ip.c_str());
    // Port 0 lets the system choose a free port, so several clients can share one local address.
    local.port = 0;
    host_ = enet_host_create(&local, 1, 2, 0, 0);
    if (host_ == nullptr) return;
    ENetAddress relay;
    enet_address_set_host_ip(&relay, "127.0.0.1");
    relay.port = static_cast<enet_uint16>(relay_port);
    peer_ = enet_host_connect(host_, &relay, 2, 0);
    ENetEvent event;
    const double started_ms = now_ms();
    while (peer_ != nullptr && now_ms() - started_ms < 3000) {
        if (enet_host_service(host_, &event, 10) > 0 && event.type == ENET_EVENT_TYPE_CONNECT) {
            connected_ = true;
            break;
        }
    }
}

// The relay hears the goodbye at once: a peer of it left waiting on this address and port,
// which the system soon gives to another client, would take that client's packets for its own.
EnetClient::~EnetClient() {
    // After a close there is no connection left to say goodbye on, as when leave() got its answer.
    if (connected_ && !closed_) {
        enet_peer_disconnect_now(peer_, 0);
        enet_host_flush(host_);
    }
    // The peer belongs to the host and goes with it, also when the connection never came about.
    if (host_ != nullptr) enet_host_destroy(host_);
}

// Reliable frames go on channel 0 and the others on channel 1, so neither kind holds up the
// other's order.
void EnetClient::send(const Bytes& bytes, bool reliable, bool flush) {
    if (!connected_ || closed_) return;
    ENetPacket* packet =
        enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    // ENet owns the packet once it is queued; when queuing fails it is still ours to free.
    if (enet_peer_send(peer_, reliable ? 0 : 1, packet) != 0) enet_packet_destroy(packet);
    if (flush) enet_host_flush(host_);
}

// An empty result means a timeout, a close or a client that isn't connected; closed() tells a
// close from the rest. The wait goes in steps of 5 ms, so it can overrun timeout_ms slightly.
Bytes EnetClient::receive(int timeout_ms) {
    ENetEvent event;
    const double started_ms = now_ms();
    while (connected_ && !closed_ && now_ms() - started_ms < timeout_ms) {
        if (enet_host_service(host_, &event, 5) <= 0) continue;
        if (event.type == ENET_EVENT_TYPE_DISCONNECT) closed_ = true;
        if (event.type != ENET_EVENT_TYPE_RECEIVE) continue;
        // Copied out first, because destroying the packet frees its data.
        Bytes bytes(event.packet->data, event.packet->data + event.packet->dataLength);
        enet_packet_destroy(event.packet);
        return bytes;
    }
    return {};
}

void EnetClient::serve(int timeout_ms) {
    const double started_ms = now_ms();
    while (connected_ && !closed_ && now_ms() - started_ms < timeout_ms) receive(1);
}

// The disconnect is only queued here; serving the host sends it and takes in the answer, which
// sets closed_ and ends the wait early. Without an answer within a second, the destructor
// disconnects at once instead.
void EnetClient::leave() {
    if (!connected_ || closed_) return;
    enet_peer_disconnect(peer_, 0);
    serve(1000);
}

namespace {

// What one ws_exchange shares with its callback, reached through the context's user pointer. The
// messages are borrowed from the caller.
struct WsState {
    const std::vector<Bytes>* messages = nullptr;
    std::size_t next = 0;
    WsOutcome outcome;
    bool done = false;
};

int ws_callback(struct lws* wsi, enum lws_callback_reasons reason, void*, void* in,
                std::size_t length) {
    auto* state = static_cast<WsState*>(lws_context_user(lws_get_context(wsi)));
    switch (reason) {
        case LWS_CALLBACK_CLIENT_ESTABLISHED:
            state->outcome.connected = true;
            lws_callback_on_writable(wsi);
            return 0;
        case LWS_CALLBACK_CLIENT_WRITEABLE: {
            // With nothing left to send, no further writable callback is requested, and the
            // connection stays open for receiving.
            if (state->next >= state->messages->size()) return 0;
            const Bytes& message = (*state->messages)[state->next++];
            // lws_write puts the frame header in the LWS_PRE bytes before the payload, so that
            // room must exist.
            std::vector<unsigned char> out(LWS_PRE + message.size());
            std::memcpy(out.data() + LWS_PRE, message.data(), message.size());
            if (lws_write(wsi, out.data() + LWS_PRE, message.size(), LWS_WRITE_BINARY) < 0)
                return -1;
            // One message per callback: each write asks for the next turn, until all have gone.
            lws_callback_on_writable(wsi);
            return 0;
        }
        case LWS_CALLBACK_CLIENT_RECEIVE: {
            const auto* bytes = static_cast<const std::uint8_t*>(in);
            state->outcome.received.emplace_back(bytes, bytes + length);
            return 0;
        }
        case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
            state->done = true;
            return 0;
        case LWS_CALLBACK_CLIENT_CLOSED:
            state->outcome.closed = true;
            state->done = true;
            return 0;
        default:
            return 0;
    }
}

// The name must match the one ws_exchange asks for; the null entry ends the list.
const struct lws_protocols kProtocols[] = {{"tarvelix-relay", ws_callback, 0, 4096, 0, nullptr, 0},
                                           {nullptr, nullptr, 0, 0, 0, nullptr, 0}};

}  // namespace

WsOutcome ws_exchange(int port, const std::vector<Bytes>& messages, int timeout_ms) {
    // Must outlive the context, whose callbacks write to it, possibly even during its destruction.
    WsState state;
    state.messages = &messages;
    lws_set_log_level(0, nullptr);
    struct lws_context_creation_info info;
    std::memset(&info, 0, sizeof info);
    info.port = CONTEXT_PORT_NO_LISTEN;
    info.protocols = kProtocols;
    info.gid = -1;
    info.uid = -1;
    info.user = &state;
    struct lws_context* context = lws_create_context(&info);
    if (context == nullptr) return state.outcome;
    struct lws_client_connect_info connect;
    std::memset(&connect, 0, sizeof connect);
    connect.context = context;
    connect.address = "127.0.0.1";
    connect.port = port;
    connect.path = "/";
    connect.host = "127.0.0.1";
    connect.origin = "127.0.0.1";
    connect.protocol = "tarvelix-relay";
    if (lws_client_connect_via_info(&connect) != nullptr) {
        const double started_ms = now_ms();
        while (!state.done && now_ms() - started_ms < timeout_ms) lws_service(context, 0);
    }
    lws_context_destroy(context);
    return state.outcome;
}

// HTTP/1.0 without keep-alive has the server close after its reply, which ends the read loop. The
// status line isn't looked at, so an error page's body is returned like any other.
std::string http_get(int port, const std::string& path) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return "";
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Five seconds for each read, not for the whole reply; a read that times out ends the loop and
    // keeps what came before.
    timeval limit{5, 0};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::string reply;
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
        if (write(s, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
            char buffer[4096];
            ssize_t got = 0;
            while ((got = read(s, buffer, sizeof buffer)) > 0) reply.append(buffer, got);
        }
    }
    close(s);
    const std::size_t body = reply.find("\r\n\r\n");
    return body == std::string::npos ? "" : reply.substr(body + 4);
}

// The newline put before both page and name makes a match start a line, the first included, and
// the space after the name keeps longer names out. In "a 1\nb 2\n", "b" is found at 4 of the
// prefixed page; 4 + 3 - 1 = 6 is where "2" stands in the page itself.
double metric(const std::string& page, const std::string& name) {
    const std::string line = "\n" + name + " ";
    const std::size_t at = ("\n" + page).find(line);
    if (at == std::string::npos) return -1;
    return std::strtod(page.c_str() + at + line.size() - 1, nullptr);
}

}  // namespace relay_clients
