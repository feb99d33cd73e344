// The game: one whole frame of the game loop, the routine the loop itself calls, with eight
// worms in mid-round. (The headless runner, a program of its own, is timed by bench/run.)
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "game/loop.h"
#include "game/random.h"
#include "game/rounds.h"
#include "game/worm.h"
#include "tarvelix/headless.h"
#include "tarvelix/tarvelix.h"

using namespace tarvelix;

namespace {

constexpr double kFrameTarget = 1.5;  // of a memcpy of the 1024 x 768 picture
constexpr std::uint32_t kRoundSeed = 12345;

// A round as it stood at one frame: the board, the worms and the random sequence (reseeded
// with kRoundSeed at that frame).
struct RoundSnapshot {
    std::vector<std::uint8_t> board;
    player_type worms[kPlayers];
};

RoundSnapshot take_snapshot() {
    RoundSnapshot snapshot;
    snapshot.board.assign(Vesa.buffert, Vesa.buffert + Vesa.bufsize);
    std::memcpy(snapshot.worms, player, sizeof player);
    game::seed_random(kRoundSeed);
    return snapshot;
}

void restore(const RoundSnapshot& snapshot) {
    std::memcpy(Vesa.buffert, snapshot.board.data(), snapshot.board.size());
    std::memcpy(player, snapshot.worms, sizeof player);
    game::seed_random(kRoundSeed);
    tarvelix::headless::clear_log();
}

// Frames of a round of eight worms that go straight ahead from their start places: after
// the first height / 8 frames all have trails; the next height / 8 frames, the ones timed,
// are played again and again from there, and none of them ends a worm. Each timed
// iteration is one frame.
void frames_played(benchmark::State& state, bench::Mode mode) {
    bench::start_mode(mode.index);
    bench::start_round(bench::kWorms);
    const int warm_up = mode.height / 8, timed = mode.height / 8;
    for (int frame = 0; frame < warm_up; ++frame) game::play_frame();
    const RoundSnapshot snapshot = take_snapshot();
    int played = 0;
    for (auto _ : state) {
        if (played == timed) {
            state.PauseTiming();
            if (worms_alive() != bench::kWorms) {
                bench::fail(state, "a worm died in the frames timed");
                break;
            }
            restore(snapshot);
            played = 0;
            state.ResumeTiming();
        }
        game::play_frame();
        ++played;
    }
    if (mode.index == bench::largest_mode().index) {
        bench::compare_with(state, bench::memcpy_limit(mode), kFrameTarget, bench::Bound::yes);
    } else {
        bench::compare_with(state, bench::memcpy_limit(mode), 0, bench::Bound::yes);
    }
}

const bool g_registered = [] {
    for (const bench::Mode& mode : bench::game_modes()) {
        benchmark::RegisterBenchmark((std::string("frame/") + mode.name + "/8").c_str(),
                                     frames_played, mode);
    }
    return true;
}();

}  // namespace
