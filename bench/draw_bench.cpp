// The drawing toolkit: bars, lines, ellipses, flood fills and a line of text, each drawn
// from inputs picked before the timing starts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "display/lowlevel/bars.h"
#include "draw/fill.h"
#include "draw/text.h"
#include "drawing_inputs.h"
#include "tarvelix/tarvelix.h"

using namespace tarvelix;

namespace {

// Targets, each as a multiple of a memset of the 1024 x 768 picture.
constexpr double kBarTarget = 1.05;  // the full-screen bar, and the random bars of their rows
// An iteration draws 10,000 lines, or 1,000 ellipses for the next constant, while its reference is
// a single memset, which is why these multiples are so large.
constexpr double kLineTarget = 900;
constexpr double kEllipseTarget = 240;
constexpr double kFillTarget = 120;  // the fill of the empty 1024 x 768 picture

constexpr int kMazeLines = 200;
// Serves twice: the walls are drawn in it, and refill is told to leave it out, so both uses must
// keep the same value.
constexpr std::uint8_t kWallColour = 15;
constexpr int kTextRow = 100;

// 80 characters of ordinary text.
constexpr const char* kTextLine =
    "Tarvelix 32: eight worms, one keyboard, and every trail is a wall. Score: 012345";

// Uses the index as a position, so it relies on bench::modes() listing the modes in the order of
// their index. There is no range check.
const bench::Mode& mode_of_index(std::uint8_t index) {
    return bench::modes()[index];
}

// The next fill colour after current, never current itself and never avoided.
std::uint8_t next_colour(std::uint8_t current, int avoided = -1) {
    std::uint8_t next = current;
    // One step is enough unless it lands on avoided, when a second follows: from 14 with 15
    // avoided the result is 16. After 255 comes 1, so 0 is never returned. The default of -1
    // equals no 8-bit value, so then nothing is skipped.
    do {
        next = static_cast<std::uint8_t>(next == 255 ? 1 : next + 1);
    } while (next == avoided);
    return next;
}

void fullscreen_bar(benchmark::State& state) {
    const bench::Mode& mode = bench::largest_mode();
    bench::start_mode(mode.index);
    std::uint8_t colour = 0;
    for (auto _ : state) {
        // Both corners belong to the bar, hence the - 1: in a picture 1024 wide the last column is
        // 1023.
        bar(0, 0, static_cast<std::int16_t>(mode.width - 1),
            static_cast<std::int16_t>(mode.height - 1), ++colour);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * Vesa.bufsize);
    bench::compare_with(state, bench::memset_limit(mode), kBarTarget, bench::Bound::yes);
}

void random_bars_drawn(benchmark::State& state) {
    const bench::Mode& mode = bench::largest_mode();
    bench::start_mode(mode.index);
    const std::vector<bench::Box> bars = bench::random_bars(mode);
    for (auto _ : state) {
        // Starting from 0 in each iteration gives a bar the same colour every time round, so the
        // iterations do identical work. The 8-bit counter wraps, so bar 256 is drawn in colour 0.
        std::uint8_t colour = 0;
        for (const bench::Box& b : bars) bar(b.x1, b.y1, b.x2, b.y2, ++colour);
        benchmark::ClobberMemory();
    }
    // The reference fills the on-screen rows of these same bars, since their total area is not
    // that of one picture.
    bench::compare_with(state, bench::kBarRowsFilled, kBarTarget, bench::Bound::yes);
}

void random_lines_drawn(benchmark::State& state) {
    const bench::Mode& mode = bench::largest_mode();
    bench::start_mode(mode.index);
    const std::vector<bench::Box> lines =
        bench::random_lines(mode, bench::kRandomLines, bench::kLineSeed);
    for (auto _ : state) {
        std::uint8_t colour = 0;
        for (const bench::Box& l : lines) line(l.x1, l.y1, l.x2, l.y2, ++colour);
        benchmark::ClobberMemory();
    }
    bench::compare_with(state, bench::memset_limit(mode), kLineTarget);
}

void random_ellipses_drawn(benchmark::State& state) {
    const bench::Mode& mode = bench::largest_mode();
    bench::start_mode(mode.index);
    const std::vector<bench::Outline> outlines = bench::random_outlines(mode);
    for (auto _ : state) {
        std::uint8_t colour = 0;
        for (const bench::Outline& o : outlines) ellipse(o.x, o.y, o.xa, o.ya, ++colour);
        benchmark::ClobberMemory();
    }
    bench::compare_with(state, bench::memset_limit(mode), kEllipseTarget);
}

// Counts over the whole picture, so the result is a region's size only while no pixel outside the
// region has that colour.
std::size_t pixels_of_colour(std::uint8_t colour) {
    return static_cast<std::size_t>(std::count(Vesa.buffert, Vesa.buffert + Vesa.bufsize, colour));
}

// Fills the region round start again and again, each time in the next colour, so that every
// fill paints the same pixels. The first fill is checked to have painted expected of them.
void refill(benchmark::State& state, bench::Point start, std::size_t expected,
            std::uint8_t avoided) {
    // The region must be of one colour at the start, the one read here. Afterwards this variable
    // holds what the last fill painted, so the picture need not be read again.
    std::uint8_t colour = Vesa.buffert[start.y * Vesa.xsize + start.x];
    bool checked = false;
    for (auto _ : state) {
        // A fill in the colour of the walls would join the region to them, and the next fill would
        // spread along the walls too. With walls of 15 the colours run 13, 14, 16, 17.
        colour = next_colour(colour, avoided);
        if (fill(start.x, start.y, colour) != 0) {
            bench::fail(state, "the fill could not allocate its stacks");
            break;
        }
        benchmark::ClobberMemory();
        if (!checked) {
            // The count reads the whole picture, so it is kept off the clock and done once. The
            // first fill is the one to check because its colour is then new to the picture; a
            // later colour would prove no more.
            state.PauseTiming();
            checked = true;
            if (pixels_of_colour(colour) != expected) bench::fail(state, "the fill missed pixels");
            state.ResumeTiming();
        }
    }
    state.counters["pixels"] = static_cast<double>(expected);
}

void empty_screen_filled(benchmark::State& state, bench::Mode mode) {
    bench::start_mode(mode.index);
    cls(0);
    // kFillTarget is set for the largest picture alone; another mode passes 0 in its place.
    const double target = mode.index == bench::largest_mode().index ? kFillTarget : 0;
    refill(state, {mode.width / 2, mode.height / 2}, bench::picture_bytes(mode), 0);
    bench::compare_with(state, bench::memset_limit(mode), target, bench::Bound::yes);
}

// The largest 4-connected region of colour 0, found by a walk of its own: its size, and
// its pixel nearest the middle of the screen as the place to start a fill.
struct Region {
    std::size_t size;
    bench::Point start;
};

Region largest_free_region() {
    const int w = Vesa.xsize, h = Vesa.ysize;
    // -1 marks a pixel not reached, and walls keep it to the end. Any other label is the region's
    // position in sizes.
    std::vector<int> label(static_cast<std::size_t>(w) * h, -1);
    std::vector<std::size_t> sizes;
    std::vector<int> pending;
    for (int first = 0; first < w * h; ++first) {
        if (label[first] >= 0 || Vesa.buffert[first] != 0) continue;
        const int current = static_cast<int>(sizes.size());
        sizes.push_back(0);
        label[first] = current;
        pending.assign(1, first);
        while (!pending.empty()) {
            const int at = pending.back();
            pending.pop_back();
            ++sizes.back();
            const int x = at % w, y = at / w;
            const int neighbours[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
            for (const auto& n : neighbours) {
                // This test has to come before the index is worked out: in a picture 1024 wide,
                // (1024, 5) would give 6144, which is the pixel (0, 6) on the opposite edge.
                if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h) continue;
                const int index = n[1] * w + n[0];
                if (label[index] < 0 && Vesa.buffert[index] == 0) {
                    // Labelled when put on pending, not when taken off, so a pixel with several
                    // neighbours in the region is still queued and counted once.
                    label[index] = current;
                    pending.push_back(index);
                }
            }
        }
    }
    // Of equally large regions the first one found wins. The picture must hold at least one pixel
    // of colour 0, or sizes is empty and has no largest element.
    const int largest =
        static_cast<int>(std::max_element(sizes.begin(), sizes.end()) - sizes.begin());
    Region region{sizes[largest], {0, 0}};
    long long nearest = -1;
    for (int at = 0; at < w * h; ++at) {
        // The middle itself may be a wall or lie in a smaller region, hence the search. Squared
        // distances rank pixels as true ones do, and the strict comparison below keeps the first
        // pixel in row order on a tie.
        if (label[at] != largest) continue;
        const long long dx = at % w - w / 2, dy = at / w - h / 2;
        if (nearest < 0 || dx * dx + dy * dy < nearest) {
            nearest = dx * dx + dy * dy;
            region.start = {at % w, at / w};
        }
    }
    return region;
}

// The largest of the regions that 200 random lines wall off on an empty screen.
void maze_filled(benchmark::State& state) {
    const bench::Mode& mode = bench::largest_mode();
    bench::start_mode(mode.index);
    cls(0);
    for (const bench::Box& l : bench::random_lines(mode, kMazeLines, 51))
        line(l.x1, l.y1, l.x2, l.y2, kWallColour);
    // Must run after the walls are drawn and before the first fill, since it looks for colour 0
    // and the fill paints that over.
    const Region region = largest_free_region();
    refill(state, region.start, region.size, kWallColour);
    bench::compare_with(state, bench::memset_limit(mode));
}

// One pixel walled in at the middle of the largest screen: what a fill costs whatever the
// size of its region.
void enclosed_pixel_filled(benchmark::State& state) {
    const bench::Mode& mode = bench::largest_mode();
    bench::start_mode(mode.index);
    cls(0);
    const bench::Point start{mode.width / 2, mode.height / 2};
    // Four neighbours are enough to close the pixel off from a 4-connected fill; the diagonal ones
    // stay open. A fill that stepped diagonally would escape and paint more than the 1 pixel
    // expected.
    for (const auto& [dx, dy] : {std::pair{1, 0}, {0, 1}, {-1, 0}, {0, -1}})
        putpixel(start.x + dx, start.y + dy, kWallColour);
    refill(state, start, 1, kWallColour);
    bench::compare_with(state, bench::memset_limit(mode));
}

void text_line(benchmark::State& state) {
    const bench::Mode& mode = mode_of_index(0);
    bench::start_mode(mode.index);
    // Declared outside the if block because the font may be read from its path further down.
    bench::ScratchDirectory scratch;
    std::string data = bench::built_data_directory();
    if (data.empty()) {
        bench::write_stand_in_data(scratch.path);
        data = scratch.path;
    }
    if (loadtext((data + "/fontcmca.dat").c_str()) != 0) {
        bench::fail(state, "no font");
        return;
    }
    std::uint8_t colour = 0;
    for (auto _ : state) {
        textxy(0, kTextRow, kTextLine, ++colour);
        benchmark::ClobberMemory();
    }
    bench::compare_with(state, bench::memset_limit(mode));
}

// Initialising this constant runs the lambda, which registers the figures during static
// initialisation. The value itself is not read.
const bool g_registered = [] {
    const std::string largest = bench::largest_mode().name;
    benchmark::RegisterBenchmark(("bar/fullscreen/" + largest).c_str(), fullscreen_bar);
    benchmark::RegisterBenchmark("bar/random", random_bars_drawn);
    benchmark::RegisterBenchmark("line/random", random_lines_drawn);
    benchmark::RegisterBenchmark("ellipse/random", random_ellipses_drawn);
    for (std::uint8_t index : {3, 4}) {
        const bench::Mode& mode = mode_of_index(index);
        benchmark::RegisterBenchmark((std::string("fill/empty/") + mode.name).c_str(),
                                     empty_screen_filled, mode);
    }
    benchmark::RegisterBenchmark(("fill/maze/" + largest).c_str(), maze_filled);
    benchmark::RegisterBenchmark(("fill/pixel/" + largest).c_str(), enclosed_pixel_filled);
    benchmark::RegisterBenchmark("textxy/line", text_line);
    return true;
}();

}  // namespace
