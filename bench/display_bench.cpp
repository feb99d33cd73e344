// The display core: presenting the picture, clearing it, single pixels.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bench_support.h"
#include "display/display_state.h"
#include "display/pixels.h"
#include "display/presentation.h"
#include "platform/headless.h"

namespace bench {

void start_mode(std::uint8_t index) {
    headless::reset();
    init(index);
}

}  // namespace bench

namespace {

void update_picture(benchmark::State& state, bench::Mode mode) {
    bench::start_mode(mode.index);
    std::memset(Vesa.buffert, 7, sizeof Vesa.buffert);
    for (auto _ : state) {
        updateX();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * Vesa.bufsize);
}

void clear_picture(benchmark::State& state, bench::Mode mode) {
    bench::start_mode(mode.index);
    std::uint8_t colour = 0;
    for (auto _ : state) {
        cls(++colour);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * Vesa.bufsize);
}

void random_pixels(benchmark::State& state, bench::Mode mode) {
    bench::start_mode(mode.index);
    const auto points = bench::random_points(bench::kRandomPixels, mode.width, mode.height);
    for (auto _ : state) {
        int colour = 0;
        for (const bench::Point& p : points) putpixel(p.x, p.y, ++colour);
        benchmark::ClobberMemory();
    }
}

const bool g_registered = [] {
    for (const bench::Mode& mode : bench::modes()) {
        const std::string suffix = std::string("/") + mode.name;
        benchmark::RegisterBenchmark(("updateX" + suffix).c_str(), update_picture, mode);
        benchmark::RegisterBenchmark(("cls" + suffix).c_str(), clear_picture, mode);
        benchmark::RegisterBenchmark(("putpixel" + suffix).c_str(), random_pixels, mode);
    }
    return true;
}();

}  // namespace
