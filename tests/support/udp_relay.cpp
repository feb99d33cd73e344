// The relay's thread (see udp_relay.h): it polls the listening socket and one upstream socket
// per client, and sends every surviving datagram when its delay has passed.
#include "support/udp_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <queue>
#include <random>
#include <vector>

namespace test_relay {
namespace {

using Clock = std::chrono::steady_clock;
// A UDP length field has 16 bits, so a received datagram fits whole.
constexpr std::size_t kLargestDatagram = 65536;
// The poll timeout bounds how long a due datagram or a stop request waits while no traffic
// arrives.
constexpr int kPollMs = 1;
// Each client costs a socket; datagrams from clients beyond this number are dropped without being
// counted.
constexpr std::size_t kMostClients = 64;

struct Pending {
    Clock::time_point due;
    long order;  // keeps datagrams due at the same time in arrival order
    int socket;
    sockaddr_in to;
    std::vector<char> bytes;
    // With std::greater the priority queue keeps the earliest due datagram on top, and the lower
    // order first among equal times.
    bool operator>(const Pending& other) const {
        return due != other.due ? due > other.due : order > other.order;
    }
};

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// Port 0 lets the system choose a free port. Returns -1 on failure, with no socket left open.
int bound_socket(std::uint16_t port) {
    const int socket_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (socket_fd < 0) return -1;
    const sockaddr_in address = loopback(port);
    if (bind(socket_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(socket_fd);
        return -1;
    }
    return socket_fd;
}

// The shift leaves the low 16 bits for the port, so different address and port pairs get different
// keys.
std::uint64_t key_of(const sockaddr_in& address) {
    return (std::uint64_t{address.sin_addr.s_addr} << 16) | address.sin_port;
}

}  // namespace

// The relay thread alone uses clients, pending and random once it runs. Other threads reach it
// through the atomic stop and the counts, which counts_mutex guards.
struct UdpRelay::Work {
    Impairment impairment;
    int listener = -1;
    sockaddr_in target{};
    // A socket per client makes each joiner a separate sender to the host, and the socket a reply
    // arrives on tells whose it is.
    std::map<std::uint64_t, std::pair<int, sockaddr_in>> clients;  // client -> upstream socket
    std::priority_queue<Pending, std::vector<Pending>, std::greater<Pending>> pending;
    std::mt19937 random;
    long order = 0;
    std::atomic<bool> stop{false};
    mutable std::mutex counts_mutex;
    RelayCounts counts;

    double chance() { return std::uniform_real_distribution<double>(0, 1)(random); }

    // Both directions pass through here. Loss is decided once per datagram, but each copy of a
    // duplicate draws its own delay, so the two can arrive apart.
    void forward(int socket_fd, const sockaddr_in& to, const char* bytes, std::size_t size) {
        std::lock_guard<std::mutex> lock(counts_mutex);
        if (chance() < impairment.loss) {
            ++counts.lost;
            return;
        }
        const int copies = chance() < impairment.duplicate ? 2 : 1;
        if (copies == 2) ++counts.duplicated;
        for (int copy = 0; copy < copies; ++copy) {
            // The factor runs from -1 to 1: delay 20 and jitter 5 give 15 to 25 ms.
            double delay = impairment.delay_ms + impairment.jitter_ms * (2 * chance() - 1);
            if (chance() < impairment.reorder) {
                // Continuing the example, holding back adds 30 ms, giving 45 to 55 ms, so
                // datagrams that arrive shortly afterwards overtake it.
                delay += impairment.delay_ms + impairment.jitter_ms + 5;
                ++counts.held_back;
            }
            // Jitter larger than the delay can give a negative time, which becomes sending at
            // once.
            if (delay < 0) delay = 0;
            Pending datagram;
            datagram.due =
                Clock::now() + std::chrono::microseconds(static_cast<long>(delay * 1000));
            datagram.order = order++;
            datagram.socket = socket_fd;
            datagram.to = to;
            datagram.bytes.assign(bytes, bytes + size);
            pending.push(std::move(datagram));
        }
    }

    void send_due() {
        const auto now = Clock::now();
        while (!pending.empty() && pending.top().due <= now) {
            // This refers to the queue's own element, so the pop has to come after the send.
            const Pending& datagram = pending.top();
            sendto(datagram.socket, datagram.bytes.data(), datagram.bytes.size(), 0,
                   reinterpret_cast<const sockaddr*>(&datagram.to), sizeof datagram.to);
            {
                std::lock_guard<std::mutex> lock(counts_mutex);
                ++counts.forwarded;
            }
            pending.pop();
        }
    }

    void from_client(std::vector<char>* buffer) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t got = recvfrom(listener, buffer->data(), buffer->size(), 0,
                                     reinterpret_cast<sockaddr*>(&from), &length);
        if (got < 0) return;
        auto client = clients.find(key_of(from));
        if (client == clients.end()) {
            // Known clients are still served when the table is full; only new ones are turned
            // away.
            if (clients.size() >= kMostClients) return;
            const int upstream = bound_socket(0);
            if (upstream < 0) return;
            client = clients.emplace(key_of(from), std::make_pair(upstream, from)).first;
        }
        forward(client->second.first, target, buffer->data(), static_cast<std::size_t>(got));
    }

    void from_host(int upstream, const sockaddr_in& client, std::vector<char>* buffer) {
        const ssize_t got = recv(upstream, buffer->data(), buffer->size(), 0);
        // Replies leave through the listener, so the client sees them come from the port it sent
        // to.
        if (got >= 0) forward(listener, client, buffer->data(), static_cast<std::size_t>(got));
    }

    void run() {
        std::vector<char> buffer(kLargestDatagram);
        std::vector<pollfd> polled;
        std::vector<std::pair<int, sockaddr_in>> upstreams;
        while (!stop) {
            // The set is rebuilt each round because from_client can add a client. Entry 0 is the
            // listener, and polled[i] belongs to upstreams[i - 1]; the copy keeps that pairing
            // fixed even when the map grows within the round.
            polled.assign(1, pollfd{listener, POLLIN, 0});
            upstreams.clear();
            for (const auto& client : clients) {
                polled.push_back(pollfd{client.second.first, POLLIN, 0});
                upstreams.push_back(client.second);
            }
            poll(polled.data(), polled.size(), kPollMs);
            if ((polled[0].revents & POLLIN) != 0) from_client(&buffer);
            for (std::size_t i = 1; i < polled.size(); ++i) {
                if ((polled[i].revents & POLLIN) != 0) {
                    from_host(upstreams[i - 1].first, upstreams[i - 1].second, &buffer);
                }
            }
            // Runs after a timeout too, so delayed datagrams go out without new traffic.
            send_due();
        }
    }

    ~Work() {
        for (const auto& client : clients) close(client.second.first);
        if (listener >= 0) close(listener);
    }
};

UdpRelay::UdpRelay() = default;

// The thread has to be joined before the members go, since it works on work_ and destroying a
// joinable std::thread ends the program.
UdpRelay::~UdpRelay() {
    stop();
}

bool UdpRelay::start(std::uint16_t target_port, const Impairment& impairment, std::string* error) {
    work_ = std::make_unique<Work>();
    work_->impairment = impairment;
    work_->random.seed(impairment.seed);
    work_->target = loopback(target_port);
    work_->listener = bound_socket(0);
    if (work_->listener < 0) {
        *error = std::string("the relay cannot open a UDP socket: ") + std::strerror(errno);
        work_.reset();
        return false;
    }
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    // The system chose the port, so it is read back here for port() to report.
    getsockname(work_->listener, reinterpret_cast<sockaddr*>(&bound), &length);
    port_ = ntohs(bound.sin_port);
    // The thread starts last, when the sockets, target and seed are in place.
    thread_ = std::thread([this] { work_->run(); });
    return true;
}

RelayCounts UdpRelay::counts() const {
    // Without a successful start the counts are all zero.
    if (!work_) return RelayCounts();
    std::lock_guard<std::mutex> lock(work_->counts_mutex);
    return work_->counts;
}

// work_ is kept, so the counts can still be read after stopping, and a second call finds nothing
// to join.
void UdpRelay::stop() {
    if (!work_) return;
    work_->stop = true;
    if (thread_.joinable()) thread_.join();
}

}  // namespace test_relay
