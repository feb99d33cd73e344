// ENet as the netplay transport. ENet's own timeout is set far past the protocol's silence
// limit, so that the protocol, which hears every datagram and knows who fell silent, is the
// one that decides a peer is lost: ENet's reliable timeout grows with each retransmission
// and under heavy loss gives up on peers whose datagrams still flow. Connections still in
// ENet's handshake get a short timeout instead (3 s: three tries of its answer, enough
// for a lossy link), so that half-open connects from spoofed addresses hold a slot for a
// moment only.
#include "netplay/enet_transport.h"

#include <enet/enet.h>

#include <cstdlib>
#include <mutex>

#include "netplay/messages.h"

namespace netplay {
namespace {

constexpr int kChannels = 2;
constexpr enet_uint32 kConnectedTimeoutMs = 60000;
constexpr enet_uint32 kHandshakeTimeoutMs = 3000;
constexpr std::size_t kMaxWaitingData = 64 * 1024;

std::once_flag g_enet_started;

bool start_enet() {
    static bool started = false;
    std::call_once(g_enet_started, [] {
        started = enet_initialize() == 0;
        if (started) std::atexit(enet_deinitialize);
    });
    return started;
}

void bound_host(ENetHost* host) {
    host->maximumPacketSize = kMaxMessageBytes;
    host->maximumWaitingData = kMaxWaitingData;
    for (std::size_t i = 0; i < host->peerCount; ++i) {
        enet_peer_timeout(&host->peers[i], 1, kHandshakeTimeoutMs, kHandshakeTimeoutMs);
    }
}

bool handshaking(const ENetPeer& peer) {
    return peer.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT ||
           peer.state == ENET_PEER_STATE_CONNECTION_PENDING ||
           peer.state == ENET_PEER_STATE_CONNECTION_SUCCEEDED;
}

PeerId id_of(const ENetPeer* peer) {
    return static_cast<PeerId>(reinterpret_cast<std::uintptr_t>(peer->data));
}

}  // namespace

EnetTransport::EnetTransport(ENetHost* host) : host_(host) {}

EnetTransport::~EnetTransport() {
    if (host_ != nullptr) enet_host_destroy(host_);
}

std::unique_ptr<EnetTransport> EnetTransport::listen(std::uint16_t port, bool loopback, int peers,
                                                     std::string* error) {
    if (!start_enet()) {
        *error = "cannot start ENet";
        return nullptr;
    }
    ENetAddress address;
    address.host = ENET_HOST_ANY;
    if (loopback) enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = port;
    ENetHost* host = enet_host_create(&address, static_cast<std::size_t>(peers), kChannels, 0, 0);
    if (host == nullptr) {
        *error = "cannot open UDP port " + std::to_string(port) + " (taken?)";
        return nullptr;
    }
    bound_host(host);
    return std::unique_ptr<EnetTransport>(new EnetTransport(host));
}

std::unique_ptr<EnetTransport> EnetTransport::connect(const std::string& host_name,
                                                      std::uint16_t port, std::uint32_t data,
                                                      std::string* error) {
    if (!start_enet()) {
        *error = "cannot start ENet";
        return nullptr;
    }
    ENetAddress address;
    if (enet_address_set_host(&address, host_name.c_str()) != 0) {
        *error = "cannot find the host '" + host_name + "'";
        return nullptr;
    }
    address.port = port;
    ENetHost* host = enet_host_create(nullptr, 1, kChannels, 0, 0);
    if (host == nullptr) {
        *error = "cannot open a UDP socket";
        return nullptr;
    }
    bound_host(host);
    std::unique_ptr<EnetTransport> transport(new EnetTransport(host));
    ENetPeer* peer = enet_host_connect(host, &address, kChannels, data);
    if (peer == nullptr) {
        *error = "cannot connect to " + host_name;
        return nullptr;
    }
    // The joiner waits for the host as long as the session's own join timeout says.
    enet_peer_timeout(peer, 1, kConnectedTimeoutMs, kConnectedTimeoutMs);
    peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(transport->next_id_++));
    return transport;
}

ENetPeer* EnetTransport::find(PeerId id) const {
    for (std::size_t i = 0; i < host_->peerCount; ++i) {
        ENetPeer* peer = &host_->peers[i];
        if (peer->state != ENET_PEER_STATE_DISCONNECTED && peer->data != nullptr &&
            id_of(peer) == id) {
            return peer;
        }
    }
    return nullptr;
}

void EnetTransport::send(PeerId id, Channel channel, const std::uint8_t* data, std::size_t size) {
    ENetPeer* peer = find(id);
    if (peer == nullptr) return;
    const bool reliable = channel == Channel::kReliable;
    ENetPacket* packet = enet_packet_create(data, size, reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (packet == nullptr) return;
    if (enet_peer_send(peer, static_cast<enet_uint8>(channel), packet) != 0) {
        enet_packet_destroy(packet);
    }
}

void EnetTransport::flush() {
    enet_host_flush(host_);
}

// A slot that was in ENet's handshake at the last look and is free now timed out there: a
// connect never finished (a finished one is connected, not free).
void EnetTransport::count_half_open() {
    handshaking_.resize(host_->peerCount, false);
    for (std::size_t i = 0; i < host_->peerCount; ++i) {
        const ENetPeer& peer = host_->peers[i];
        if (handshaking_[i] && peer.state == ENET_PEER_STATE_DISCONNECTED) ++half_open_timeouts_;
        handshaking_[i] = handshaking(peer);
    }
}

bool EnetTransport::poll(TransportEvent* event) {
    ENetEvent e;
    const int served = enet_host_service(host_, &e, 0);
    count_half_open();
    if (served <= 0) return false;
    event->bytes.clear();
    event->reason = 0;
    switch (e.type) {
        case ENET_EVENT_TYPE_CONNECT:
            if (e.peer->data == nullptr) {
                e.peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(next_id_++));
            }
            enet_peer_timeout(e.peer, 1, kConnectedTimeoutMs, kConnectedTimeoutMs);
            // ENet's throttle drops unreliable packets on purpose while round trips vary; the
            // copies of recent frames are what make a loss cheap, so they always go out.
            enet_peer_throttle_configure(e.peer, ENET_PEER_PACKET_THROTTLE_INTERVAL,
                                         ENET_PEER_PACKET_THROTTLE_SCALE, 0);
            event->type = TransportEvent::Type::kConnect;
            event->peer = id_of(e.peer);
            return true;
        case ENET_EVENT_TYPE_RECEIVE:
            event->type = TransportEvent::Type::kReceive;
            event->peer = id_of(e.peer);
            event->channel = e.channelID == 0 ? Channel::kReliable : Channel::kQuick;
            event->bytes.assign(e.packet->data, e.packet->data + e.packet->dataLength);
            enet_packet_destroy(e.packet);
            return true;
        case ENET_EVENT_TYPE_DISCONNECT:
            event->type = TransportEvent::Type::kDisconnect;
            event->peer = id_of(e.peer);
            event->reason = e.data;
            e.peer->data = nullptr;
            return true;
        case ENET_EVENT_TYPE_NONE:
            break;
    }
    return false;
}

void EnetTransport::disconnect(PeerId id, std::uint32_t reason) {
    ENetPeer* peer = find(id);
    if (peer != nullptr) enet_peer_disconnect_later(peer, reason);
}

void EnetTransport::drop(PeerId id) {
    ENetPeer* peer = find(id);
    if (peer == nullptr) return;
    peer->data = nullptr;
    enet_peer_disconnect_now(peer, 0);
}

std::string EnetTransport::address(PeerId id) const {
    const ENetPeer* peer = find(id);
    if (peer == nullptr) return "?";
    char text[64] = "?";
    enet_address_get_host_ip(&peer->address, text, sizeof text);
    return std::string(text) + ":" + std::to_string(peer->address.port);
}

void EnetTransport::wait(int ms) {
    enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE | ENET_SOCKET_WAIT_INTERRUPT;
    enet_socket_wait(host_->socket, &condition, static_cast<enet_uint32>(ms));
}

std::uint16_t EnetTransport::port() const {
    return host_->address.port;
}

}  // namespace netplay
