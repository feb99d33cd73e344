// The limits every other figure is compared with: the fastest plain code for the same bytes.
// Copies and fills of each mode's picture, random byte stores into an array of each mode's
// picture size, and the row copies of the image figures. Each copy is written the two plain
// ways, a loop and memcpy, of which the report takes the faster. Every limit counts the
// bytes it moves, so that bench/run can check its bandwidth against the others'.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"
#include "drawing_inputs.h"
#include "image_draws.h"

namespace {

// count bytes copied byte by byte: what the compiler makes of the plain loop (vector moves
// after a test that the two do not overlap).
struct LoopCopy {
    static constexpr const char* kWay = "loop";
    void operator()(std::uint8_t* to, const std::uint8_t* from, std::size_t count) const {
        for (std::size_t i = 0; i < count; ++i) to[i] = from[i];
    }
};

// count bytes copied with memcpy: the C library's, or moves written out in line when count
// is a constant.
struct MemcpyCopy {
    static constexpr const char* kWay = "memcpy";
    void operator()(std::uint8_t* to, const std::uint8_t* from, std::size_t count) const {
        std::memcpy(to, from, count);
    }
};

// The picture's bytes copied from one buffer into another, both ways.
template <class Copy>
void memcpy_limit(benchmark::State& state, std::size_t bytes) {
    const bench::PlacedBuffers buffers(bytes, 2);
    std::uint8_t* source = buffers[0];
    std::uint8_t* destination = buffers[1];
    std::memset(source, 1, bytes);
    const Copy copy;
    for (auto _ : state) {
        copy(destination, source, bytes);
        benchmark::DoNotOptimize(destination);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// The picture filled with one value: the compiler makes a memset call of the plain loop too.
void memset_limit(benchmark::State& state, std::size_t bytes) {
    const bench::PlacedBuffers buffers(bytes, 1);
    std::uint8_t* destination = buffers[0];
    int value = 0;
    for (auto _ : state) {
        std::memset(destination, ++value, bytes);
        benchmark::DoNotOptimize(destination);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// 1,000,000 stores at random places of an array of the mode's picture size, the places the
// ones putpixel gets in that mode, drawn before timing. The row length is a constant, as in
// the library's fixed-width pixel writers, so the compiler folds it into the address.
template <int kWidth>
void array_write_limit(benchmark::State& state, bench::Mode mode) {
    const bench::PlacedBuffers buffers(bench::picture_bytes(mode), 1);
    std::uint8_t* array = buffers[0];
    const std::vector<bench::Point> points =
        bench::random_points(bench::kRandomPixels, kWidth, mode.height);
    for (auto _ : state) {
        std::uint8_t colour = 0;
        for (const bench::Point& p : points) array[p.y * kWidth + p.x] = ++colour;
        benchmark::DoNotOptimize(array);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bench::kRandomPixels);
}

// The reference for the random bars: the rows of each bar's part on the screen filled one
// by one, each with the compiler's memset call of the plain loop.
void bar_rows_filled(benchmark::State& state) {
    const bench::Mode& mode = bench::largest_mode();
    const bench::PlacedBuffers buffers(bench::picture_bytes(mode), 1);
    std::uint8_t* screen = buffers[0];
    std::vector<bench::Span> spans;
    long long bytes = 0;
    for (const bench::Box& b : bench::random_bars(mode)) {
        spans.push_back(bench::bar_on_screen(b, mode));
        bytes += static_cast<long long>(spans.back().width) * spans.back().height;
    }
    for (auto _ : state) {
        std::uint8_t colour = 0;
        for (const bench::Span& s : spans) {
            ++colour;
            std::uint8_t* row = screen + s.y * mode.width + s.x;
            for (int n = 0; n < s.height; ++n, row += mode.width)
                std::memset(row, colour, static_cast<std::size_t>(s.width));
        }
        benchmark::DoNotOptimize(screen);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
}

using Figure = void (*)(benchmark::State&, bench::Mode);

Figure array_write_of_width(int width) {
    switch (width) {
        case 320:
            return array_write_limit<320>;
        case 640:
            return array_write_limit<640>;
        case 800:
            return array_write_limit<800>;
        case 1024:
            return array_write_limit<1024>;
        default:
            throw std::logic_error("no array write for width " + std::to_string(width));
    }
}

// The screen and the image in buffers placed apart, the image of random colours.
struct ImageBuffers {
    ImageBuffers() : buffers(bench::picture_bytes(bench::image_mode()), 2) {
        const std::vector<std::uint8_t> pixels = bench::random_bytes(bench::kImagePixels, 65);
        std::copy(pixels.begin(), pixels.end(), image());
    }
    std::uint8_t* screen() const { return buffers[0]; }
    std::uint8_t* image() const { return buffers[1]; }
    bench::PlacedBuffers buffers;
};

// The reference for drawing whole images: each one's rows copied one by one into a screen
// of the mode's width.
template <class CopyRow>
void image_rows_to_screen(benchmark::State& state) {
    const int width = bench::image_mode().width;
    const std::vector<bench::Point> corners = bench::corners_on_screen();
    const ImageBuffers buffers;
    const CopyRow copy;
    for (auto _ : state) {
        for (const bench::Point& p : corners) {
            std::uint8_t* target = buffers.screen() + p.y * width + p.x;
            for (int row = 0; row < bench::kImageHeight; ++row) {
                copy(target + row * width, buffers.image() + row * bench::kImageWidth,
                     bench::kImageWidth);
            }
        }
        benchmark::DoNotOptimize(buffers.screen());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bench::kImageDraws *
                            bench::kImagePixels);
    bench::check_against(state, bench::memcpy_limit(bench::image_mode()));
}

// The reference for drawing across the edges: only the visible rows and columns of each
// image copied, rows of any length from 1 to 155 bytes.
template <class CopyRow>
void clipped_rows_to_screen(benchmark::State& state) {
    const int width = bench::image_mode().width;
    const std::vector<bench::Point> corners = bench::corners_across_edges();
    const std::vector<bench::Visible> parts = bench::visible_parts(corners);
    const ImageBuffers buffers;
    const CopyRow copy;
    for (auto _ : state) {
        for (std::size_t i = 0; i < corners.size(); ++i) {
            const bench::Visible& v = parts[i];
            const std::uint8_t* source = buffers.image() + v.y * bench::kImageWidth + v.x;
            std::uint8_t* target =
                buffers.screen() + (corners[i].y + v.y) * width + corners[i].x + v.x;
            for (int row = 0; row < v.height; ++row) {
                copy(target + row * width, source + row * bench::kImageWidth,
                     static_cast<std::size_t>(v.width));
            }
        }
        benchmark::DoNotOptimize(buffers.screen());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            bench::visible_pixels(parts));
    // Rows this short cost more per byte than a copy of the picture: no bandwidth of another
    // limit bounds them, only the figure that draws the same rows.
    long long rows = 0;
    for (const bench::Visible& v : parts) rows += v.height;
    state.counters["row_bytes"] = static_cast<double>(bench::visible_pixels(parts)) / rows;
}

// The reference for capturing: the image's rows copied one by one out of the screen.
template <class CopyRow>
void image_rows_from_screen(benchmark::State& state) {
    const int width = bench::image_mode().width;
    const std::vector<bench::Point> corners = bench::corners_on_screen();
    const ImageBuffers buffers;
    const std::vector<std::uint8_t> noise =
        bench::random_bytes(bench::picture_bytes(bench::image_mode()), 67);
    std::copy(noise.begin(), noise.end(), buffers.screen());
    const CopyRow copy;
    for (auto _ : state) {
        for (const bench::Point& p : corners) {
            const std::uint8_t* source = buffers.screen() + p.y * width + p.x;
            for (int row = 0; row < bench::kImageHeight; ++row) {
                copy(buffers.image() + row * bench::kImageWidth, source + row * width,
                     bench::kImageWidth);
            }
        }
        benchmark::DoNotOptimize(buffers.image());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bench::kImageDraws *
                            bench::kImagePixels);
    bench::check_against(state, bench::memcpy_limit(bench::image_mode()));
}

template <class CopyRow>
void register_copies() {
    const std::string way = std::string("/") + CopyRow::kWay;
    for (const bench::Mode& mode : bench::modes()) {
        benchmark::RegisterBenchmark((bench::memcpy_limit(mode) + way).c_str(),
                                     memcpy_limit<CopyRow>, bench::picture_bytes(mode));
    }
    benchmark::RegisterBenchmark((bench::kRowsToScreen + way).c_str(),
                                 image_rows_to_screen<CopyRow>);
    benchmark::RegisterBenchmark((bench::kClippedRowsToScreen + way).c_str(),
                                 clipped_rows_to_screen<CopyRow>);
    benchmark::RegisterBenchmark((bench::kRowsFromScreen + way).c_str(),
                                 image_rows_from_screen<CopyRow>);
}

const bool g_registered = [] {
    for (const bench::Mode& mode : bench::modes()) {
        benchmark::RegisterBenchmark(bench::memset_limit(mode).c_str(), memset_limit,
                                     bench::picture_bytes(mode));
        benchmark::RegisterBenchmark(bench::array_write_limit(mode).c_str(),
                                     array_write_of_width(mode.width), mode);
    }
    benchmark::RegisterBenchmark(bench::kBarRowsFilled, bar_rows_filled);
    register_copies<MemcpyCopy>();
    register_copies<LoopCopy>();
    return true;
}();

}  // namespace
