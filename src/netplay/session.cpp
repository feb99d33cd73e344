// The netplay session (see session.h): the protocol's state machine (protocol.h) on ENet and
// the real clock. Everything below runs under the session's one mutex: its thread waits on
// the socket without it, then hands ENet's events and the time to the protocol with it
// held, and the game's thread takes it for each call, so that the protocol and ENet are
// only ever used by one at a time.
#include "netplay/session.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "netplay/enet_transport.h"

namespace netplay {
namespace {

// Connections ENet takes at once: far beyond the machines, so that connects from spoofed
// addresses, which hold a slot until ENet's handshake times out, must come by the hundred
// each few seconds to keep a machine out. The protocol itself bounds what gets further.
constexpr int kTransportSlots = 256;
constexpr double kMeasureLimitMs = 3000;  // the start waits this long at most for round trips
// How long finish() waits, after saying goodbye, for the other side to be gone before it closes
// the transport anyway.
constexpr double kGoodbyeMs = 1000;

// Steady rather than wall time, so that setting the system's clock cannot stretch or cut a
// timeout. Its zero point is arbitrary: only differences between two readings mean anything.
class SteadyClock : public Clock {
  public:
    double now_ms() const override {
        using Steady = std::chrono::steady_clock;
        return std::chrono::duration<double, std::milli>(Steady::now().time_since_epoch()).count();
    }
};

}  // namespace

// Held on the heap behind a pointer that Session owns, so the raw pointers the protocol keeps to
// the transport and the clock stay valid when the state is moved into the Session.
struct Session::State {
    SteadyClock clock;
    std::unique_ptr<EnetTransport> transport;
    std::unique_ptr<HostProtocol> host;
    std::unique_ptr<JoinerProtocol> joiner;
    // Whichever of host and joiner was made, not owned; exactly one of them is set, before the
    // thread starts.
    Protocol* protocol = nullptr;
    std::thread thread;
    mutable std::mutex mutex;
    // Notified after every pass of the thread, whether or not anything changed, so waiters must
    // test their condition again.
    std::condition_variable changed;
    bool stop = false;
    bool finished = false;
    // A copy of the transport's count, so that drops() can still read it once finish() has
    // destroyed the transport.
    long half_open_timeouts = 0;

    // One pass, with the mutex held: every pending event goes to the protocol before the timer
    // runs, so timeouts are judged with the latest arrivals known, and the flush then sends what
    // both steps queued.
    void serve() {
        TransportEvent event;
        while (transport->poll(&event)) protocol->on_event(event);
        protocol->on_timer();
        transport->flush();
        half_open_timeouts = transport->half_open_timeouts();
    }

    void run() {
        std::unique_lock<std::mutex> lock(mutex);
        while (!stop) {
            lock.unlock();
            // Waits without the mutex, so the game's thread can get in meanwhile. The transport
            // must therefore outlive this thread.
            transport->wait(2);
            lock.lock();
            // stop may have been set during the wait, while the mutex was free.
            if (stop) break;
            serve();
            changed.notify_all();
        }
    }

    void start_thread() {
        thread = std::thread([this] { run(); });
    }

    // Call without holding the mutex: run() needs it to see stop, so joining with it held would
    // never return.
    void stop_thread() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        if (thread.joinable()) thread.join();
    }
};

Session::Session(std::unique_ptr<State> state) : state_(std::move(state)) {}

Session::~Session() {
    // No time for joiners to catch up here, but the goodbye may still take up to kGoodbyeMs. A
    // caller that wants the last frames delivered calls finish() with a timeout first.
    if (!state_->finished) finish(0);
}

std::unique_ptr<Session> Session::host(const HostSettings& settings, std::string* error) {
    auto state = std::make_unique<State>();
    state->transport =
        EnetTransport::listen(settings.port, settings.loopback, kTransportSlots, error);
    if (!state->transport) return nullptr;
    state->host = std::make_unique<HostProtocol>(settings, state->transport.get(), &state->clock);
    state->protocol = state->host.get();
    // Last, since the thread uses the transport and the protocol at once and without checking
    // them.
    state->start_thread();
    return std::unique_ptr<Session>(new Session(std::move(state)));
}

std::unique_ptr<Session> Session::join(const JoinSettings& settings, std::string* error) {
    auto state = std::make_unique<State>();
    state->transport =
        EnetTransport::connect(settings.host, settings.port, kProtocolVersion, error);
    if (!state->transport) return nullptr;
    state->joiner =
        std::make_unique<JoinerProtocol>(settings, state->transport.get(), &state->clock);
    state->protocol = state->joiner.get();
    // The state moves into the session below; this pointer stays good for as long as the session
    // lives.
    State* raw = state.get();
    raw->start_thread();
    std::unique_ptr<Session> session(new Session(std::move(state)));
    std::unique_lock<std::mutex> lock(raw->mutex);
    // No deadline of its own: it ends when the protocol reports the join made or failed, which the
    // running thread brings about.
    raw->changed.wait(lock, [raw] { return raw->joiner->joined() || raw->joiner->join_failed(); });
    if (raw->joiner->join_failed()) {
        *error = raw->joiner->join_error();
        // Dropping the session runs finish(0), which takes this mutex itself.
        lock.unlock();
        return nullptr;
    }
    return session;
}

bool Session::is_host() const {
    // Needs no lock: host is set before the thread starts and stays set.
    return state_->host != nullptr;
}

std::uint16_t Session::port() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->transport->port();
}

std::vector<MachineEntry> Session::lobby() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->protocol->lobby();
}

// Host only. True once enough machines are in and their round trips measured, or kMeasureLimitMs
// after they were all in: if the last joins at 10000 ms and stays unmeasured, it returns true just
// after 13000. The timeout covers the measuring too, so it can give false with everyone present. A
// negative timeout waits without end.
bool Session::wait_for_joiners(int joiners, int timeout_ms) {
    State& s = *state_;
    std::unique_lock<std::mutex> lock(s.mutex);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    double all_joined_ms = -1;
    for (;;) {
        if (s.host->joiners() >= joiners) {
            if (all_joined_ms < 0) all_joined_ms = s.clock.now_ms();
            if (s.host->joiners_measured() || s.clock.now_ms() - all_joined_ms > kMeasureLimitMs) {
                return true;
            }
        } else {
            // Someone left: the measuring limit starts afresh when the number is reached again.
            all_joined_ms = -1;
        }
        if (timeout_ms >= 0 && std::chrono::steady_clock::now() >= deadline) return false;
        s.changed.wait_for(lock, std::chrono::milliseconds(20));
    }
}

double Session::round_trip_ms() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->host->round_trip_ms();
}

GameStart Session::start() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->host->start();
}

bool Session::state_wanted() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // False on a joiner, which has no host protocol, so either side may ask.
    return state_->host && state_->host->state_wanted();
}

void Session::give_state(long frame, const std::vector<std::uint8_t>& state) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->host) state_->host->give_state(frame, state);
}

// Joiner only. False with a message when the host left, false with an empty one when the time ran
// out; a negative timeout waits without end. A start already received wins over a host that has
// since gone.
bool Session::wait_for_start(GameStart* start, int timeout_ms, std::string* error) {
    State& s = *state_;
    std::unique_lock<std::mutex> lock(s.mutex);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (s.joiner->started()) {
            *start = s.joiner->game();
            return true;
        }
        if (s.joiner->host_gone()) {
            *error = "the host left before the game began";
            return false;
        }
        if (timeout_ms < 0) {
            // When the time runs out just as the start or the host's leaving arrives, the loop
            // goes round once more and reports that instead of a timeout.
            s.changed.wait(lock);
        } else if (s.changed.wait_until(lock, deadline) == std::cv_status::timeout &&
                   !s.joiner->started() && !s.joiner->host_gone()) {
            error->clear();
            return false;
        }
    }
}

void Session::send_input(long frame, const FrameInput& input) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->protocol->send_input(frame, input);
}

void Session::end_at(long frame) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->protocol->end_at(frame);
}

void Session::send_digest(long frame, std::uint64_t digest) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->protocol->send_digest(frame, digest);
}

// Tries once before looking at the deadline, so a timeout of 0 still takes a frame that is ready.
// A negative one behaves like 0 here, unlike in wait_for_start.
FrameState Session::wait_for_frame(long frame, int timeout_ms, FrameRecord* record) {
    State& s = *state_;
    std::unique_lock<std::mutex> lock(s.mutex);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        const FrameState state = s.protocol->take_frame(frame, record);
        if (state != FrameState::kWaiting) {
            // Sends what is queued now instead of leaving it to the thread's next pass.
            s.transport->flush();
            return state;
        }
        if (std::chrono::steady_clock::now() >= deadline) return FrameState::kWaiting;
        s.changed.wait_until(lock, deadline);
    }
}

FrameState Session::poll_frame(long frame, FrameRecord* record) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    const FrameState state = state_->protocol->poll_frame(frame, record);
    // Only when the frame is ready, so that polling again and again while waiting does not flush
    // each time.
    if (state == FrameState::kReady) state_->transport->flush();
    return state;
}

std::string Session::waiting_for(long frame) const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->protocol->waiting_for(frame);
}

double Session::pacing_delay_ms() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->protocol->pacing_delay_ms();
}

GameEnd Session::game_end() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->protocol->game_end();
}

std::string Session::end_message() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->protocol->end_message();
}

std::vector<std::string> Session::take_notices() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->protocol->take_notices();
}

KeyHistory Session::history() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->protocol->history();
}

DropCounts Session::drops() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    DropCounts drops = state_->protocol->drops();
    // Half-open connects never reach the protocol; ENet's handshake timed them out.
    drops.pending += state_->half_open_timeouts;
    return drops;
}

WaitCounts Session::waits() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->protocol->waits();
}

long Session::mismatch_frame() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->protocol->mismatch_frame();
}

// Runs once; later calls, the destructor's included, return at once. It can take about timeout_ms
// plus kGoodbyeMs: with 5000, some six seconds at worst.
void Session::finish(int timeout_ms) {
    State& s = *state_;
    std::unique_lock<std::mutex> lock(s.mutex);
    if (s.finished) return;
    s.finished = true;
    if (s.host) {
        // The joiners still playing get the frames they lack; their digests of the last
        // frame say they have them all.
        s.changed.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                           [&s] { return s.host->joiners_caught_up(); });
        s.host->say_goodbye();
    } else {
        s.joiner->say_goodbye();
    }
    const double goodbye_started = s.clock.now_ms();
    const auto all_gone = [&s] { return s.host ? s.host->all_gone() : s.joiner->host_gone(); };
    // The thread must still be running here, since it is what sends the goodbye and receives the
    // answers; each wait releases the mutex to let it.
    while (!all_gone() && s.clock.now_ms() - goodbye_started < kGoodbyeMs) {
        s.changed.wait_for(lock, std::chrono::milliseconds(10));
    }
    lock.unlock();
    s.stop_thread();
    // Only after the thread is joined, as it waits on the transport without the mutex. Calls that
    // use the transport, such as port() and wait_for_frame(), must come before finish().
    s.transport.reset();
}

}  // namespace netplay
