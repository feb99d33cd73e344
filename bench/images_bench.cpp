// The images: drawing a 155 x 153 image wholly on the screen and across its edges,
// capturing one, and saving and loading compressed screens of a game and of noise. The
// row copies each is compared with are measured here too.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "display/lowlevel/image_blocks.h"
#include "images/objects.h"
#include "tarvelix/tarvelix.h"

using namespace tarvelix;

namespace {

constexpr int kImageWidth = 155;  // the size of the game's title picture
constexpr int kImageHeight = 153;
constexpr int kHeaderBytes = 4;
constexpr int kImagePixels = kImageWidth * kImageHeight;
constexpr int kDraws = 10000;
constexpr int kSlot = 0;
constexpr double kImageTarget = 1.2;  // of copying the same rows one by one
constexpr int kLongestRound = 20000;  // frames: a round ends long before

const char* const kRowsToScreen = "limit/rows_to_screen/155x153";
const char* const kRowsFromScreen = "limit/rows_from_screen/155x153";
const char* const kClippedRowsToScreen = "limit/rows_to_screen/clipped";

// memcpy called through a pointer the compiler cannot see through: written directly, a
// copy of a constant 155 bytes is inlined as a string move, several times slower here than
// the library's memcpy, which is what a row copy of the image routines calls.
using CopyFunction = void* (*)(void*, const void*, std::size_t);
CopyFunction volatile g_copy_row = std::memcpy;

const bench::Mode& image_mode() {
    return bench::largest_mode();
}

// Top-left corners at which the whole image lies on the screen.
std::vector<bench::Point> corners_on_screen(const bench::Mode& mode) {
    return bench::random_points(kDraws, mode.width - kImageWidth + 1,
                                mode.height - kImageHeight + 1, 61);
}

// Top-left corners at which the image crosses an edge of the screen (one of the four, picked
// at random) and still shows at least one pixel.
std::vector<bench::Point> corners_across_edges(const bench::Mode& mode) {
    std::mt19937 generator(63);
    std::uniform_int_distribution<int> edge(0, 3);
    std::uniform_int_distribution<int> any_x(1 - kImageWidth, mode.width - 1),
        any_y(1 - kImageHeight, mode.height - 1), left(1 - kImageWidth, -1),
        right(mode.width - kImageWidth + 1, mode.width - 1), top(1 - kImageHeight, -1),
        bottom(mode.height - kImageHeight + 1, mode.height - 1);
    std::vector<bench::Point> corners(kDraws);
    for (bench::Point& p : corners) {
        switch (edge(generator)) {
            case 0:
                p = {left(generator), any_y(generator)};
                break;
            case 1:
                p = {right(generator), any_y(generator)};
                break;
            case 2:
                p = {any_x(generator), top(generator)};
                break;
            default:
                p = {any_x(generator), bottom(generator)};
                break;
        }
    }
    return corners;
}

// The part of an image at corner that lies on the screen: from column x and row y of the
// image, width by height pixels.
struct Visible {
    int x, y, width, height;
};

Visible visible_part(bench::Point corner, const bench::Mode& mode) {
    const int left = std::max(0, -corner.x), top = std::max(0, -corner.y);
    const int right = std::min(kImageWidth, mode.width - corner.x);
    const int bottom = std::min(kImageHeight, mode.height - corner.y);
    return {left, top, right - left, bottom - top};
}

// The images at corners drawn the plain way: each one's visible rows copied one by one
// with copy into a screen of the mode's width.
void copy_rows_to_screen(const std::vector<bench::Point>& corners,
                         const std::vector<Visible>& parts, const std::uint8_t* image,
                         std::uint8_t* screen, int width, CopyFunction copy) {
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const Visible& v = parts[i];
        const std::uint8_t* source = image + v.y * kImageWidth + v.x;
        std::uint8_t* target = screen + (corners[i].y + v.y) * width + corners[i].x + v.x;
        for (int row = 0; row < v.height; ++row) {
            copy(target + row * width, source + row * kImageWidth,
                 static_cast<std::size_t>(v.width));
        }
    }
}

std::vector<Visible> visible_parts(const std::vector<bench::Point>& corners,
                                   const bench::Mode& mode) {
    std::vector<Visible> parts;
    for (const bench::Point& p : corners) parts.push_back(visible_part(p, mode));
    return parts;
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
    const bench::Mode& mode = image_mode();
    bench::start_mode(mode.index);
    if (!put_image_in_slot()) {
        state.SkipWithError("no room for the image");
        return;
    }
    const auto corners = across_edges ? corners_across_edges(mode) : corners_on_screen(mode);
    // Once before the timing: the draws leave what copying the visible rows leaves.
    std::fill(Vesa.buffert, Vesa.buffert + Vesa.bufsize, 0);
    for (const bench::Point& p : corners) putimage(p.x, p.y, kSlot);
    std::vector<std::uint8_t> expected(bench::picture_bytes(mode), 0);
    copy_rows_to_screen(corners, visible_parts(corners, mode), obj[kSlot] + kHeaderBytes,
                        expected.data(), mode.width, std::memcpy);
    if (!std::equal(expected.begin(), expected.end(), Vesa.buffert)) {
        state.SkipWithError("putimage drew other pixels than the visible rows");
        return;
    }
    for (auto _ : state) {
        for (const bench::Point& p : corners) putimage(p.x, p.y, kSlot);
        benchmark::ClobberMemory();
    }
    if (across_edges) {
        bench::compare_with(state, kClippedRowsToScreen);
    } else {
        bench::compare_with(state, kRowsToScreen, kImageTarget);
    }
}

void images_captured(benchmark::State& state) {
    const bench::Mode& mode = image_mode();
    bench::start_mode(mode.index);
    const std::vector<std::uint8_t> noise = bench::random_bytes(bench::picture_bytes(mode), 67);
    std::copy(noise.begin(), noise.end(), Vesa.buffert);
    const auto corners = corners_on_screen(mode);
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
        state.SkipWithError("_GETIMAGE captured other bytes than the rectangle's rows");
        return;
    }
    for (auto _ : state) {
        for (const bench::Point& p : corners) {
            _GETIMAGE(p.x, p.y, p.x + kImageWidth - 1, p.y + kImageHeight - 1, block.data(),
                      block.size());
        }
        benchmark::ClobberMemory();
    }
    bench::compare_with(state, kRowsFromScreen);
}

// The reference for drawing: each image's visible rows copied one by one into a screen of
// the mode's width, from a block of the image's size.
void rows_copied_to_screen(benchmark::State& state, bool across_edges) {
    const bench::Mode& mode = image_mode();
    const auto corners = across_edges ? corners_across_edges(mode) : corners_on_screen(mode);
    const std::vector<Visible> parts = visible_parts(corners, mode);
    const std::vector<std::uint8_t> image = bench::random_bytes(kImagePixels, 65);
    std::vector<std::uint8_t> screen(bench::picture_bytes(mode));
    for (auto _ : state) {
        copy_rows_to_screen(corners, parts, image.data(), screen.data(), mode.width, g_copy_row);
        benchmark::DoNotOptimize(screen.data());
        benchmark::ClobberMemory();
    }
}

// The reference for capturing: the image's rows copied one by one out of the screen.
void rows_copied_from_screen(benchmark::State& state) {
    const bench::Mode& mode = image_mode();
    const auto corners = corners_on_screen(mode);
    const std::vector<std::uint8_t> screen = bench::random_bytes(bench::picture_bytes(mode), 67);
    std::vector<std::uint8_t> image(kImagePixels);
    for (auto _ : state) {
        for (const bench::Point& p : corners) {
            const std::uint8_t* source = screen.data() + p.y * mode.width + p.x;
            for (int row = 0; row < kImageHeight; ++row) {
                g_copy_row(image.data() + row * kImageWidth, source + row * mode.width,
                           kImageWidth);
            }
        }
        benchmark::DoNotOptimize(image.data());
        benchmark::ClobberMemory();
    }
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
        state.SkipWithError("the screen did not load back as saved");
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
    benchmark::RegisterBenchmark(kRowsToScreen, rows_copied_to_screen, false);
    benchmark::RegisterBenchmark("putimage/clipped", images_drawn, true);
    benchmark::RegisterBenchmark(kClippedRowsToScreen, rows_copied_to_screen, true);
    benchmark::RegisterBenchmark("_GETIMAGE/155x153", images_captured);
    benchmark::RegisterBenchmark(kRowsFromScreen, rows_copied_from_screen);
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
