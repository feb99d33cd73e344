// The images: drawing a 155 x 153 image wholly on the screen and across its edges,
// capturing one, and saving and loading compressed screens of a game and of noise. The row
// copies they are compared with are limits (limits_bench.cpp).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "display/lowlevel/image_blocks.h"
#include "image_draws.h"
#include "images/objects.h"
#include "tarvelix/tarvelix.h"

using namespace tarvelix;

namespace {

using bench::kImageHeight;
using bench::kImagePixels;
using bench::kImageWidth;

constexpr int kHeaderBytes = 4;
constexpr int kSlot = 0;
constexpr double kImageTarget = 1.1;  // of copying the same rows one by one
constexpr int kLongestRound = 20000;  // frames: a round ends long before

// The images at corners as the plain copy of their visible rows leaves them, in a screen
// of the mode's width: what putimage must draw.
std::vector<std::uint8_t> drawn_plainly(const std::vector<bench::Point>& corners,
                                        const std::uint8_t* image) {
    const bench::Mode& mode = bench::image_mode();
    std::vector<std::uint8_t> screen(bench::picture_bytes(mode), 0);
    const std::vector<bench::Visible> parts = bench::visible_parts(corners);
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const bench::Visible& v = parts[i];
        for (int row = 0; row < v.height; ++row) {
            const std::uint8_t* source = image + (v.y + row) * kImageWidth + v.x;
            std::copy(
                source, source + v.width,
                screen.begin() + (corners[i].y + v.y + row) * mode.width + corners[i].x + v.x);
        }
    }
    return screen;
}

// Slot kSlot holding a 155 x 153 image of random colours (the block it held before, if any,
// released by getimage_empty). False when there is no room for it.
bool put_image_in_slot() {
    getimage_empty(kImagePixels, kSlot);
    std::uint8_t* block = obj[kSlot];
    if (block == nullptr) return false;
    block[0] = kImageWidth;
    block[2] = kImageHeight;
    const std::vector<std::uint8_t> pixels = bench::random_bytes(kImagePixels, 65);
    std::copy(pixels.begin(), pixels.end(), block + kHeaderBytes);
    return true;
}

void images_drawn(benchmark::State& state, bool across_edges) {
    const bench::Mode& mode = bench::image_mode();
    bench::start_mode(mode.index);
    if (!put_image_in_slot()) {
        bench::fail(state, "no room for the image");
        return;
    }
    const auto corners = across_edges ? bench::corners_across_edges() : bench::corners_on_screen();
    // Once before the timing: the draws leave what copying the visible rows leaves.
    std::fill(Vesa.buffert, Vesa.buffert + Vesa.bufsize, 0);
    for (const bench::Point& p : corners) putimage(p.x, p.y, kSlot);
    const std::vector<std::uint8_t> expected = drawn_plainly(corners, obj[kSlot] + kHeaderBytes);
    if (!std::equal(expected.begin(), expected.end(), Vesa.buffert)) {
        bench::fail(state, "putimage drew other pixels than the visible rows");
        return;
    }
    for (auto _ : state) {
        for (const bench::Point& p : corners) putimage(p.x, p.y, kSlot);
        benchmark::ClobberMemory();
    }
    if (across_edges) {
        bench::compare_with(state, bench::kClippedRowsToScreen, 0, bench::Bound::yes);
    } else {
        bench::compare_with(state, bench::kRowsToScreen, kImageTarget, bench::Bound::yes);
    }
}

void images_captured(benchmark::State& state) {
    const bench::Mode& mode = bench::image_mode();
    bench::start_mode(mode.index);
    const std::vector<std::uint8_t> noise = bench::random_bytes(bench::picture_bytes(mode), 67);
    std::copy(noise.begin(), noise.end(), Vesa.buffert);
    const auto corners = bench::corners_on_screen();
    std::vector<std::uint8_t> block(kHeaderBytes + kImagePixels);
    // Once before the timing: a capture holds the header and the rows of its rectangle.
    const bench::Point& last = corners.back();
    _GETIMAGE(last.x, last.y, last.x + kImageWidth - 1, last.y + kImageHeight - 1, block.data(),
              block.size());
    std::vector<std::uint8_t> expected = {kImageWidth, 0, kImageHeight, 0};
    for (int row = 0; row < kImageHeight; ++row) {
        const auto first = noise.begin() + (last.y + row) * mode.width + last.x;
        expected.insert(expected.end(), first, first + kImageWidth);
    }
    if (block != expected) {
        bench::fail(state, "_GETIMAGE captured other bytes than the rectangle's rows");
        return;
    }
    for (auto _ : state) {
        for (const bench::Point& p : corners) {
            _GETIMAGE(p.x, p.y, p.x + kImageWidth - 1, p.y + kImageHeight - 1, block.data(),
                      block.size());
        }
        benchmark::ClobberMemory();
    }
    bench::compare_with(state, bench::kRowsFromScreen, 0, bench::Bound::yes);
}

enum class Picture { game, noise };

// The picture of the mode set up: a board as a round of eight worms ends, or random bytes.
void draw_picture(Picture picture, const bench::Mode& mode) {
    if (picture == Picture::noise) {
        const std::vector<std::uint8_t> noise = bench::random_bytes(bench::picture_bytes(mode), 71);
        std::copy(noise.begin(), noise.end(), Vesa.buffert);
        return;
    }
    bench::start_round(bench::kWorms);
    bench::play_round_to_end(73, kLongestRound);
}

void screens_saved(benchmark::State& state, bench::Mode mode, Picture picture) {
    bench::start_mode(mode.index);
    draw_picture(picture, mode);
    bench::ScratchDirectory scratch;
    const std::string file = scratch.file("screen.mca");
    for (auto _ : state) save_mca_lfb(file.c_str());
    bench::compare_with(state, bench::memcpy_limit(mode));
}

void screens_loaded(benchmark::State& state, bench::Mode mode, Picture picture) {
    bench::start_mode(mode.index);
    draw_picture(picture, mode);
    const std::vector<std::uint8_t> drawn(Vesa.buffert, Vesa.buffert + Vesa.bufsize);
    bench::ScratchDirectory scratch;
    const std::string file = scratch.file("screen.mca");
    save_mca_lfb(file.c_str());
    std::fill(Vesa.buffert, Vesa.buffert + Vesa.bufsize, 0);
    load_mca_lfb(file.c_str());
    if (!std::equal(drawn.begin(), drawn.end(), Vesa.buffert)) {
        bench::fail(state, "the screen did not load back as saved");
        return;
    }
    for (auto _ : state) {
        load_mca_lfb(file.c_str());
        benchmark::ClobberMemory();
    }
    bench::compare_with(state, bench::memcpy_limit(mode));
}

const bool g_registered = [] {
    benchmark::RegisterBenchmark("putimage/155x153", images_drawn, false);
    benchmark::RegisterBenchmark("putimage/clipped", images_drawn, true);
    benchmark::RegisterBenchmark("_GETIMAGE/155x153", images_captured);
    for (const bench::Mode& mode : bench::modes()) {
        for (const auto& [picture, name] :
             {std::pair{Picture::game, "game"}, {Picture::noise, "noise"}}) {
            const std::string suffix = std::string("/") + mode.name + "/" + name;
            benchmark::RegisterBenchmark(("save_mca_lfb" + suffix).c_str(), screens_saved, mode,
                                         picture);
            benchmark::RegisterBenchmark(("load_mca_lfb" + suffix).c_str(), screens_loaded, mode,
                                         picture);
        }
    }
    return true;
}();

}  // namespace
