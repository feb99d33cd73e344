// The netplay benchmark: a host and two joiners play in real time at 70 frames a second,
// each joiner behind a relay with the round trip, jitter and loss asked for, and every
// machine counts the frames whose keys had not arrived when it needed them. Several round
// trips run side by side; each prints the input delay the host chose and the share of
// frames that waited. Usage: tarvelix_netplay_bench [FRAMES] [LOSS] [ROUND_TRIP_MS]...
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "netplay/lockstep.h"
#include "netplay/session.h"
#include "support/udp_relay.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kJoiners = 2;
constexpr double kTurnChance = 0.1;  // a player types in one frame of ten
const std::uint8_t kKeys[kJoiners + 1] = {'q', 'z', 'c'};

struct Result {
    int input_delay = 0;
    long frames[kJoiners + 1] = {};
    long waited[kJoiners + 1] = {};
    double longest_ms[kJoiners + 1] = {};
    std::uint64_t digests[kJoiners + 1] = {};  // of every merged key, to compare the machines
    bool ended_early = false;
    std::string error;
};

// One machine's game: frames at 70 a second on its own clock, a little longer when the
// session says it runs ahead, started afresh after a wait of a whole frame or more, as the
// window's clock is.
void play(netplay::Session* session, int machine, int delay, long frames, Result* result) {
    std::uint32_t random = 12345u + static_cast<std::uint32_t>(machine) * 977u;
    const auto chance = [&random] {
        random = random * 1103515245u + 12345u;
        return (random >> 8) / 16777216.0;
    };
    const auto period = std::chrono::duration<double, std::milli>(netplay::kFrameMs);
    auto due = Clock::now();
    std::uint64_t digest = 1469598103934665603ull;
    session->send_input(delay, netplay::FrameInput());
    for (long frame = 1; frame <= frames; ++frame) {
        netplay::FrameInput input;
        if (chance() < kTurnChance) input.keys[input.count++] = kKeys[machine];
        session->send_input(frame + delay, input);
        session->send_digest(frame, digest);
        netplay::FrameRecord record;
        netplay::FrameState state = netplay::FrameState::kWaiting;
        while ((state = session->wait_for_frame(frame, 1000, &record)) ==
               netplay::FrameState::kWaiting) {
        }
        if (state == netplay::FrameState::kEnded) {
            result->ended_early = true;
            break;
        }
        std::vector<std::uint8_t> keys;
        netplay::merged_keys(record, &keys);
        for (const std::uint8_t key : keys) digest = (digest ^ key) * 1099511628211ull;
        digest = (digest ^ static_cast<std::uint64_t>(frame)) * 1099511628211ull;
        if (record.end) break;
        due += std::chrono::duration_cast<Clock::duration>(
            period + std::chrono::duration<double, std::milli>(session->pacing_delay_ms()));
        const auto now = Clock::now();
        if (now - due >= period) due = now;
        std::this_thread::sleep_until(due);
    }
    const netplay::WaitCounts waits = session->waits();
    result->frames[machine] = waits.frames;
    result->waited[machine] = waits.waited;
    result->longest_ms[machine] = waits.longest_ms;
    result->digests[machine] = digest;
}

void run(double round_trip_ms, double loss, long frames, Result* result) {
    netplay::HostSettings settings;
    settings.players = kJoiners + 1;
    settings.end_frame = frames;
    auto host = netplay::Session::host(settings, &result->error);
    if (!host) return;
    test_relay::Impairment impairment;
    impairment.loss = loss;
    impairment.delay_ms = round_trip_ms / 2;
    impairment.jitter_ms = round_trip_ms / 8;  // the round trip varies by a quarter of it
    impairment.seed = static_cast<std::uint32_t>(round_trip_ms * 10) + 1;
    test_relay::UdpRelay relays[kJoiners];
    std::unique_ptr<netplay::Session> joiners[kJoiners];
    for (int j = 0; j < kJoiners; ++j) {
        if (!relays[j].start(host->port(), impairment, &result->error)) return;
        netplay::JoinSettings join;
        join.host = "127.0.0.1";
        join.port = relays[j].port();
        joiners[j] = netplay::Session::join(join, &result->error);
        if (!joiners[j]) return;
    }
    if (!host->wait_for_joiners(kJoiners, 20000)) {
        result->error = "the joiners did not all join";
        return;
    }
    const netplay::GameStart start = host->start();
    result->input_delay = start.input_delay;
    std::vector<std::thread> threads;
    for (int j = 0; j < kJoiners; ++j) {
        threads.emplace_back([&, j] {
            netplay::GameStart joined;
            std::string ignored;
            if (joiners[j]->wait_for_start(&joined, 20000, &ignored)) {
                play(joiners[j].get(), j + 1, joined.input_delay, frames, result);
            }
        });
    }
    play(host.get(), 0, start.input_delay, frames, result);
    for (auto& thread : threads) thread.join();
    host->finish(3000);
    for (auto& joiner : joiners) joiner->finish(0);
}

}  // namespace

int main(int argc, char** argv) {
    const long frames = argc > 1 ? std::atol(argv[1]) : 10000;
    const double loss = argc > 2 ? std::atof(argv[2]) : 0.05;
    std::vector<double> round_trips;
    for (int i = 3; i < argc; ++i) round_trips.push_back(std::atof(argv[i]));
    if (round_trips.empty()) round_trips = {1, 20, 50, 100};
    std::vector<Result> results(round_trips.size());
    std::vector<std::thread> runs;
    for (std::size_t i = 0; i < round_trips.size(); ++i) {
        runs.emplace_back([&, i] { run(round_trips[i], loss, frames, &results[i]); });
    }
    for (auto& thread : runs) thread.join();

    std::printf(
        "| Round trip | Jitter | Loss | Input delay | Frames | Waited, host | Waited, "
        "joiners | Longest wait |\n");
    std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    int status = 0;
    for (std::size_t i = 0; i < results.size(); ++i) {
        const Result& r = results[i];
        if (!r.error.empty() || r.ended_early) {
            std::printf("| %.0f ms | failed: %s |\n", round_trips[i],
                        r.error.empty() ? "ended early" : r.error.c_str());
            status = 1;
            continue;
        }
        long joiner_frames = 0;
        long joiner_waited = 0;
        double longest = 0;
        for (int m = 0; m <= kJoiners; ++m) {
            if (m > 0) {
                joiner_frames += r.frames[m];
                joiner_waited += r.waited[m];
            }
            if (r.longest_ms[m] > longest) longest = r.longest_ms[m];
            if (r.digests[m] != r.digests[0]) status = 1;
        }
        std::printf(
            "| %.0f ms | %.1f ms | %.0f%% | %d frames (%.0f ms) | %ld | %.3f%% | %.3f%% | "
            "%.0f ms |\n",
            round_trips[i], round_trips[i] / 4, loss * 100, r.input_delay,
            r.input_delay * netplay::kFrameMs, r.frames[0],
            100.0 * static_cast<double>(r.waited[0]) / static_cast<double>(r.frames[0]),
            100.0 * static_cast<double>(joiner_waited) / static_cast<double>(joiner_frames),
            longest);
    }
    if (status != 0) std::printf("The machines did not all play the same frames.\n");
    return status;
}
