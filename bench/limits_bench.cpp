// The physical limits every other figure is compared with: plain memcpy and memset of a
// picture's bytes, and random byte stores into a 1024 x 768 array.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

void memcpy_limit(benchmark::State& state, std::size_t bytes) {
    std::vector<std::uint8_t> source(bytes, 1), destination(bytes);
    for (auto _ : state) {
        std::memcpy(destination.data(), source.data(), bytes);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void memset_limit(benchmark::State& state, std::size_t bytes) {
    std::vector<std::uint8_t> destination(bytes);
    int value = 0;
    for (auto _ : state) {
        std::memset(destination.data(), ++value, bytes);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// 1,000,000 stores at random positions, the positions drawn before timing.
void array_write_limit(benchmark::State& state) {
    constexpr int kWidth = 1024, kHeight = 768;
    std::vector<std::uint8_t> array(kWidth * kHeight);
    const std::vector<bench::Point> points =
        bench::random_points(bench::kRandomPixels, kWidth, kHeight);
    for (auto _ : state) {
        std::uint8_t colour = 0;
        for (const bench::Point& p : points) array[p.y * kWidth + p.x] = ++colour;
        benchmark::DoNotOptimize(array.data());
        benchmark::ClobberMemory();
    }
}

const bool g_registered = [] {
    for (std::size_t bytes : {64000, 256000, 307200, 480000, 786432}) {
        benchmark::RegisterBenchmark(("limit/memcpy/" + std::to_string(bytes)).c_str(),
                                     memcpy_limit, bytes);
        benchmark::RegisterBenchmark(("limit/memset/" + std::to_string(bytes)).c_str(),
                                     memset_limit, bytes);
    }
    benchmark::RegisterBenchmark("limit/array_write", array_write_limit);
    return true;
}();

}  // namespace
