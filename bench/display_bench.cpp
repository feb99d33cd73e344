// The display core: presenting the picture, clearing it, single pixels.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "tarvelix/headless.h"
#include "tarvelix/tarvelix.h"

using namespace tarvelix;

namespace {

constexpr double kPresentTarget = 1.2;  // of a memcpy of the picture
constexpr double kClearTarget = 1.2;    // of a memset of the picture
constexpr double kPixelTarget = 1.2;    // of plain random byte stores into the picture

void update_picture(benchmark::State& state, bench::Mode mode) {
    bench::start_mode(mode.index);
    std::memset(Vesa.buffert, 7, sizeof Vesa.buffert);
    for (auto _ : state) {
        updateX();
        benchmark::ClobberMemory();
        // The headless machine logs each window position; the log is not what is measured.
        if (tarvelix::headless::window_log().size() > 1000000) tarvelix::headless::clear_log();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * Vesa.bufsize);
    bench::compare_with(state, bench::memcpy_limit(mode), kPresentTarget, bench::Bound::yes);
}

void clear_picture(benchmark::State& state, bench::Mode mode) {
    bench::start_mode(mode.index);
    std::uint8_t colour = 0;
    for (auto _ : state) {
        cls(++colour);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * Vesa.bufsize);
    bench::compare_with(state, bench::memset_limit(mode), kClearTarget, bench::Bound::yes);
}

// 1,000,000 pixels at random places on the screen, the places drawn before timing.
void random_pixels(benchmark::State& state, bench::Mode mode) {
    bench::start_mode(mode.index);
    const auto points = bench::random_points(bench::kRandomPixels, mode.width, mode.height);
    // Once before the timing: the pixels land where plain stores into the picture put them.
    std::vector<std::uint8_t> expected(bench::picture_bytes(mode), 0);
    std::uint8_t stored = 0;
    for (const bench::Point& p : points) expected[p.y * mode.width + p.x] = ++stored;
    cls(0);
    int drawn = 0;
    for (const bench::Point& p : points) putpixel(p.x, p.y, ++drawn);
    if (!std::equal(expected.begin(), expected.end(), Vesa.buffert)) {
        bench::fail(state, "putpixel wrote other bytes than the plain stores");
        return;
    }
    for (auto _ : state) {
        int colour = 0;
        for (const bench::Point& p : points) putpixel(p.x, p.y, ++colour);
        benchmark::ClobberMemory();
    }
    bench::compare_with(state, bench::array_write_limit(mode), kPixelTarget, bench::Bound::yes);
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
