/*
 * Runs whole games of the real protocol objects over the simulated network, all in one thread.
 * Each step moves the clock by a millisecond, delivers what is due and lets every machine handle
 * its events and timers; run() then offers each machine one frame. The host has to be added before
 * any joiner, because joiners connect to its endpoint and the first machine is taken to be the
 * host. The game owns the machines, while their endpoints belong to the network.
 */
#include "sim_game.h"

#include <algorithm>

#include "netplay/lockstep.h"

namespace netplay_test {

namespace {
constexpr int kHostSlots = netplay::kMaxMachines + 8;  // as the session opens them
}

FrameInput keys_of(const std::string& text) {
    FrameInput input;
    for (const char c : text) input.keys[input.count++] = static_cast<std::uint8_t>(c);
    return input;
}

// Byte i is the low byte of frame * 31 + i, so frame 10 starts with 54, 55, 56. A state handed
// over for the wrong nearby frame therefore shows.
std::vector<std::uint8_t> state_of(long frame) {
    std::vector<std::uint8_t> state(3000);
    for (std::size_t i = 0; i < state.size(); ++i) {
        state[i] = static_cast<std::uint8_t>(frame * 31 + static_cast<long>(i));
    }
    return state;
}

std::string SimMachine::said() const {
    std::string text;
    for (const auto& notice : notices) text += notice + "\n";
    if (protocol->game_end() != netplay::GameEnd::kNone) text += protocol->end_message() + "\n";
    return text;
}

SimMachine& SimGame::host(const netplay::HostSettings& settings) {
    host_endpoint_ = network_.listen(kHostSlots);
    auto m = std::make_unique<SimMachine>();
    m->endpoint = host_endpoint_;
    auto protocol = std::make_unique<HostProtocol>(settings, host_endpoint_, &clock_);
    // Taken before the move empties the local pointer. It gives access to the host's own calls,
    // while m->protocol owns the object.
    m->host = protocol.get();
    m->protocol = std::move(protocol);
    machines_.push_back(std::move(m));
    return *machines_.back();
}

SimMachine& SimGame::join(const netplay::JoinSettings& settings, const Conditions& conditions,
                          const std::string& from) {
    auto m = std::make_unique<SimMachine>();
    m->endpoint = network_.connect(host_endpoint_, conditions, from);
    auto protocol = std::make_unique<JoinerProtocol>(settings, m->endpoint, &clock_);
    m->joiner = protocol.get();
    m->protocol = std::move(protocol);
    machines_.push_back(std::move(m));
    return *machines_.back();
}

void SimGame::stranger(const Conditions& conditions) {
    strangers_.push_back(network_.connect(host_endpoint_, conditions));
}

void SimGame::serve(SimMachine& m) {
    TransportEvent event;
    while (m.endpoint->poll(&event)) m.protocol->on_event(event);
    m.protocol->on_timer();
    for (auto& notice : m.protocol->take_notices()) m.notices.push_back(std::move(notice));
}

void SimGame::step() {
    clock_.advance(1);
    network_.deliver();
    for (auto& m : machines_) serve(*m);
    TransportEvent ignored;
    // Strangers' events are thrown away unanswered, which also keeps their inboxes from growing.
    for (SimEndpoint* s : strangers_) {
        while (s->poll(&ignored)) {
        }
    }
}

bool SimGame::start(int timeout_ms) {
    const int joiners = static_cast<int>(machines_.size()) - 1;
    HostProtocol* host = machines_[0]->host;
    for (int ms = 0; ms < timeout_ms; ++ms) {
        step();
        // If this never holds, the host starts after the timeout with whoever is in. The second
        // loop has a timeout of its own, so the call can take twice timeout_ms.
        if (host->joiners() == joiners && host->joiners_measured()) break;
    }
    host->start();
    for (int ms = 0; ms < timeout_ms; ++ms) {
        step();
        bool all = true;
        for (auto& m : machines_) all = all && m->protocol->started();
        if (all) break;
    }
    for (auto& m : machines_) {
        if (!m->protocol->started()) return false;
    }
    return true;
}

// A machine's game begins once its protocol has started: from frame 1, or from the frame of
// the host's state.
void SimGame::begin(SimMachine& m) {
    const netplay::GameStart& game = m.protocol->game();
    m.began = true;
    m.first_frame = game.first_frame > 0 ? game.first_frame : 1;
    // Both stand one before the first frame, as play_frame goes on with played + 1: a state for
    // frame 200 sets them to 199.
    m.played = m.asked = m.first_frame - 1;
    m.next_frame_ms = clock_.now_ms();
    bool player = false;
    for (const auto& entry : game.machines) {
        if (entry.machine == game.you) player = entry.worms != 0;
    }
    // A machine without worms sends no keys, whatever the test set.
    m.typing = m.typing && player;
    // The title screen's frame: a player's empty keys for the first frame keys reach.
    if (m.typing && game.first_frame == 0) m.protocol->send_input(game.input_delay, FrameInput());
}

void SimGame::play_frame(SimMachine& m, long last) {
    if (!m.began && m.protocol->started() && machines_[0]->protocol->started()) begin(m);
    if (!m.began || m.ended || m.played >= last || clock_.now_ms() < m.next_frame_ms) return;
    const long frame = m.played + 1;
    const int delay = m.protocol->game().input_delay;
    // A frame that is still waiting is tried again every millisecond; this sends its keys and
    // digest just once.
    if (m.asked < frame) {
        // The state is the one before this frame, so it is handed over before the frame is taken.
        if (m.host != nullptr && m.host->state_wanted()) m.host->give_state(frame, state_of(frame));
        if (m.typing) m.protocol->send_input(frame + delay, keys_of(m.keys(frame)));
        m.protocol->send_digest(frame, m.digest(frame));
        m.asked = frame;
    }
    netplay::FrameRecord record;
    switch (m.protocol->take_frame(frame, &record)) {
        case netplay::FrameState::kReady: {
            std::vector<std::uint8_t> merged;
            netplay::merged_keys(record, &merged);
            m.frames.emplace_back(merged.begin(), merged.end());
            m.played = frame;
            // Counting from the due time and not from now keeps the rate exact despite
            // whole-millisecond steps. The maximum stops a machine that was held up from rushing
            // through all the frames it missed.
            m.next_frame_ms = std::max(m.next_frame_ms + netplay::kFrameMs, clock_.now_ms());
            if (record.end) m.ended = true;
            break;
        }
        case netplay::FrameState::kEnded:
            m.ended = true;
            break;
        case netplay::FrameState::kWaiting:
            break;
    }
}

void SimGame::run(double ms, long last, const std::function<bool()>& until) {
    for (double t = 0; t < ms; ++t) {
        step();
        for (auto& m : machines_) play_frame(*m, last);
        if (until && until()) return;
    }
}

}  // namespace netplay_test

namespace netplay_test {

bool SimGame::all_played(long frames) const {
    for (const auto& m : machines_) {
        // Machines whose game has ended don't count, so a game that stopped early passes too.
        if (!m->ended && m->played < frames) return false;
    }
    return true;
}

}  // namespace netplay_test
