// Save states: the whole game saved to bytes and loaded back, at 1024 x 768 with eight worms
// in mid-round, beside a copy of the same number of bytes with memcpy.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "game/core.h"
#include "game/save_state.h"

namespace {

constexpr double kStateTarget = 2.0;  // of a memcpy of the state's bytes
constexpr const char* kEightWorms = "38";
constexpr int kStepsIntoTheRound = 120;

// The game started with argument in folder, its report line kept off the benchmark's output.
void start_quietly(const char* argument, const std::string& folder) {
    const std::filesystem::path started_in = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    std::fflush(stdout);
    const int output = ::dup(STDOUT_FILENO);
    const int nowhere = ::open("/dev/null", O_WRONLY);
    ::dup2(nowhere, STDOUT_FILENO);
    game::start_game(argument);
    std::fflush(stdout);
    ::dup2(output, STDOUT_FILENO);
    ::close(output);
    ::close(nowhere);
    std::filesystem::current_path(started_in);
}

// The state of a game of eight worms at 1024 x 768, some frames into its first round.
std::vector<std::uint8_t> mid_round_state() {
    bench::ScratchDirectory scratch;
    std::string data = bench::built_data_directory();
    if (data.empty()) {
        bench::write_stand_in_data(scratch.path);
        data = scratch.path;
    }
    start_quietly(kEightWorms, data);
    for (int step = 0; step < kStepsIntoTheRound; ++step) game::advance();
    std::vector<std::uint8_t> state;
    std::string error;
    if (!game::save_state(&state, &error)) state.clear();
    game::end_game();
    return state;
}

const std::vector<std::uint8_t>& saved_state() {
    static const std::vector<std::uint8_t> state = mid_round_state();
    return state;
}

// A memcpy of as many bytes as the state, which is made only once the benchmarks run: the
// game's and the library's globals are not all set up while figures are registered.
constexpr const char* kStateLimit = "limit/state_copy/1024x768/8";

void memcpy_of_the_state(benchmark::State& state) {
    const std::size_t bytes = saved_state().size();
    const bench::PlacedBuffers buffers(bytes, 2);
    std::memcpy(buffers[0], saved_state().data(), bytes);
    for (auto _ : state) {
        std::memcpy(buffers[1], buffers[0], bytes);
        benchmark::DoNotOptimize(buffers[1]);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

bool load_saved(benchmark::State& state) {
    std::string error;
    if (game::load_state(saved_state().data(), saved_state().size(), &error)) return true;
    bench::fail(state, "the state was refused: " + error);
    return false;
}

void state_saved(benchmark::State& state) {
    if (saved_state().empty() || !load_saved(state)) return bench::fail(state, "no state");
    std::vector<std::uint8_t> bytes;
    std::string error;
    for (auto _ : state) {
        game::save_state(&bytes, &error);
        benchmark::DoNotOptimize(bytes.data());
        benchmark::ClobberMemory();
    }
    if (bytes != saved_state()) bench::fail(state, "the state saved differs from the one loaded");
    bench::compare_with(state, kStateLimit, kStateTarget, bench::Bound::yes);
}

void state_loaded(benchmark::State& state) {
    if (saved_state().empty()) return bench::fail(state, "no state");
    for (auto _ : state) {
        if (!load_saved(state)) break;
        benchmark::ClobberMemory();
    }
    bench::compare_with(state, kStateLimit, kStateTarget, bench::Bound::yes);
}

const bool g_registered = [] {
    benchmark::RegisterBenchmark(kStateLimit, memcpy_of_the_state);
    benchmark::RegisterBenchmark("state/save/1024x768/8", state_saved);
    benchmark::RegisterBenchmark("state/load/1024x768/8", state_loaded);
    return true;
}();

}  // namespace
