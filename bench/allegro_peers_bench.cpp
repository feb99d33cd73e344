// Allegro 4 on the library's figures: 8-bit memory bitmaps, which need no display, drawn
// with Allegro's own clipped calls from the same inputs as the library's figures.
#define ALLEGRO_NO_MAGIC_MAIN
#include <allegro.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "drawing_inputs.h"
#include "image_draws.h"
#include "peers.h"

namespace {

// Times Allegro's pixel, bar, line, ellipse, flood fill and blit calls, and checks the picture
// each one leaves. A figure takes a cleared bitmap from start, prepares any inputs before the
// timed loop, repeats the same work in each iteration and reads the bitmap back after the loop. A
// wrong result goes to bench::fail, which also makes the program exit with status 1. The figures
// share no bitmap, only the single start-up of Allegro, and the list at the end registers them.
constexpr const char* kLibrary = "allegro";

// Lets unique_ptr release a bitmap through Allegro, so an early return from a figure still frees
// what it had made.
struct DestroyBitmap {
    void operator()(BITMAP* bitmap) const { destroy_bitmap(bitmap); }
};
using Bitmap = std::unique_ptr<BITMAP, DestroyBitmap>;

// Allegro started once without a system driver: memory bitmaps are all the figures use.
bool started() {
    // The static is set on the first call alone, so a failed start is remembered and not tried
    // again. Handing over std::atexit lets Allegro register its own shutdown.
    static const bool ok = install_allegro(SYSTEM_NONE, &errno, std::atexit) == 0;
    return ok;
}

// A cleared 8-bit memory bitmap of the mode's size; empty when Allegro cannot make one.
Bitmap picture(const bench::Mode& mode) {
    if (!started()) return nullptr;
    Bitmap bitmap(create_bitmap_ex(8, mode.width, mode.height));
    // A new Allegro bitmap holds whatever was in its memory; without the clearing, the flood fill
    // would stop at leftover colours.
    if (bitmap) clear_to_color(bitmap.get(), 0);
    return bitmap;
}

// Reads through the row pointer, where one byte is one pixel at 8 bits. Unlike the drawing calls
// it does not clip, so x and y must lie inside the bitmap.
std::uint8_t pixel(BITMAP* bitmap, int x, int y) {
    return bitmap->line[y][x];
}

std::size_t pixels_of_colour(BITMAP* bitmap, std::uint8_t colour) {
    std::size_t count = 0;
    for (int y = 0; y < bitmap->h; ++y)
        count += static_cast<std::size_t>(
            std::count(bitmap->line[y], bitmap->line[y] + bitmap->w, colour));
    return count;
}

// Opens a figure: the picture, or the figure failed when there is none.
Bitmap start(benchmark::State& state, const bench::Mode& mode, const std::string& figure) {
    bench::peer_of(state, figure);
    Bitmap bitmap = picture(mode);
    // bench::fail only marks the figure, so the caller must still test the returned bitmap and
    // return before using it.
    if (!bitmap) bench::fail(state, std::string("Allegro made no bitmap: ") + allegro_error);
    return bitmap;
}

void random_pixels(benchmark::State& state, bench::Mode mode) {
    const Bitmap bitmap = start(state, mode, std::string("putpixel/") + mode.name);
    if (!bitmap) return;
    const auto points = bench::random_points(bench::kRandomPixels, mode.width, mode.height);
    for (auto _ : state) {
        int colour = 0;
        for (const bench::Point& p : points) putpixel(bitmap.get(), p.x, p.y, ++colour & 0xFF);
        benchmark::ClobberMemory();
    }
    // Points may repeat, but nothing is put after the last one, so its colour must survive:
    // 1000000 & 0xFF is 64.
    const bench::Point& last = points.back();
    if (pixel(bitmap.get(), last.x, last.y) != (bench::kRandomPixels & 0xFF))
        bench::fail(state, "the last pixel is not where it was put");
}

void fullscreen_bar(benchmark::State& state) {
    const bench::Mode& mode = bench::largest_mode();
    const Bitmap bitmap = start(state, mode, std::string("bar/fullscreen/") + mode.name);
    if (!bitmap) return;
    std::uint8_t colour = 0;
    for (auto _ : state) {
        // Both corners belong to the bar, hence the - 1. The colour carries over between
        // iterations, so each bar differs from the one it covers.
        rectfill(bitmap.get(), 0, 0, mode.width - 1, mode.height - 1, ++colour);
        benchmark::ClobberMemory();
    }
    if (pixels_of_colour(bitmap.get(), colour) != bench::picture_bytes(mode))
        bench::fail(state, "the bar missed pixels");
}

void random_bars(benchmark::State& state) {
    const bench::Mode& mode = bench::largest_mode();
    const Bitmap bitmap = start(state, mode, "bar/random");
    if (!bitmap) return;
    const std::vector<bench::Box> bars = bench::random_bars(mode);
    std::uint8_t colour = 0;
    for (auto _ : state) {
        // Restarting the colour gives each bar the same colour in every iteration; as a byte, it
        // wraps from 255 to 0.
        colour = 0;
        for (const bench::Box& b : bars) rectfill(bitmap.get(), b.x1, b.y1, b.x2, b.y2, ++colour);
        benchmark::ClobberMemory();
    }
    // Reads the bottom right pixel of the part that bar_on_screen reports: x 10 and width 5 give
    // column 14.
    const bench::Span last = bench::bar_on_screen(bars.back(), mode);
    if (pixel(bitmap.get(), last.x + last.width - 1, last.y + last.height - 1) != colour)
        bench::fail(state, "the last bar is not where it was drawn");
}

void random_lines(benchmark::State& state) {
    const bench::Mode& mode = bench::largest_mode();
    const Bitmap bitmap = start(state, mode, "line/random");
    if (!bitmap) return;
    const std::vector<bench::Box> lines =
        bench::random_lines(mode, bench::kRandomLines, bench::kLineSeed);
    std::uint8_t colour = 0;
    for (auto _ : state) {
        colour = 0;
        for (const bench::Box& l : lines) line(bitmap.get(), l.x1, l.y1, l.x2, l.y2, ++colour);
        benchmark::ClobberMemory();
    }
    // Nothing is drawn over the last line, so both its ends must hold the final colour. They have
    // to lie within the picture, because pixel does not clip.
    const bench::Box& last = lines.back();
    if (pixel(bitmap.get(), last.x1, last.y1) != colour ||
        pixel(bitmap.get(), last.x2, last.y2) != colour)
        bench::fail(state, "the last line does not reach its ends");
}

void random_ellipses(benchmark::State& state) {
    const bench::Mode& mode = bench::largest_mode();
    const Bitmap bitmap = start(state, mode, "ellipse/random");
    if (!bitmap) return;
    const std::vector<bench::Outline> outlines = bench::random_outlines(mode);
    std::uint8_t colour = 0;
    for (auto _ : state) {
        colour = 0;
        for (const bench::Outline& o : outlines)
            ellipse(bitmap.get(), o.x, o.y, o.xa, o.ya, ++colour);
        benchmark::ClobberMemory();
    }
    if (pixels_of_colour(bitmap.get(), colour) == 0) bench::fail(state, "no ellipse was drawn");
}

// Fills the empty picture again and again, each time in the next colour, from its middle.
void empty_screen_filled(benchmark::State& state, bench::Mode mode) {
    const Bitmap bitmap = start(state, mode, std::string("fill/empty/") + mode.name);
    if (!bitmap) return;
    std::uint8_t colour = 0;
    for (auto _ : state) {
        // Goes from 255 to 1, skipping the cleared colour 0. Each colour differs from the one now
        // filling the picture; with the same colour there would be nothing to fill.
        colour = static_cast<std::uint8_t>(colour == 255 ? 1 : colour + 1);
        floodfill(bitmap.get(), mode.width / 2, mode.height / 2, colour);
        benchmark::ClobberMemory();
    }
    if (pixels_of_colour(bitmap.get(), colour) != bench::picture_bytes(mode))
        bench::fail(state, "the fill missed pixels");
}

// The 155 x 153 image of random colours blitted at the library's putimage corners.
void images_drawn(benchmark::State& state) {
    const bench::Mode& mode = bench::image_mode();
    const Bitmap bitmap = start(state, mode, "putimage/155x153");
    if (!bitmap) return;
    // start has already started Allegro, so the image can be made directly. It needs no clearing,
    // as each of its rows is written below.
    const Bitmap image(create_bitmap_ex(8, bench::kImageWidth, bench::kImageHeight));
    if (!image) {
        bench::fail(state, "Allegro made no image");
        return;
    }
    const std::vector<std::uint8_t> pixels = bench::random_bytes(bench::kImagePixels, 65);
    for (int y = 0; y < bench::kImageHeight; ++y)
        std::copy_n(pixels.begin() + y * bench::kImageWidth, bench::kImageWidth, image->line[y]);
    const std::vector<bench::Point> corners = bench::corners_on_screen();
    for (auto _ : state) {
        for (const bench::Point& p : corners)
            blit(image.get(), bitmap.get(), 0, 0, p.x, p.y, bench::kImageWidth,
                 bench::kImageHeight);
        benchmark::ClobberMemory();
    }
    // Later images may cover earlier ones, so the check takes the last, by its bottom row: the
    // final kImageWidth bytes of pixels.
    const bench::Point& last = corners.back();
    if (!std::equal(pixels.end() - bench::kImageWidth, pixels.end(),
                    bitmap->line[last.y + bench::kImageHeight - 1] + last.x))
        bench::fail(state, "the last image is not where it was drawn");
}

// The initialiser does the registering, so main needs no call for it. The first and sixth figures
// are handed a mode; the other five choose their own.
const bool g_registered = bench::register_peer_figures(
    kLibrary, {random_pixels, fullscreen_bar, random_bars, random_lines, random_ellipses,
               empty_screen_filled, images_drawn});

}  // namespace
