// Presenting through the SDL machine's window: the picture in video memory converted through
// the colour registers and shown on the screen, as the machine does each frame, without its
// pacing. Needs a display; bench/run gives it one of its own.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_window.h"

namespace {

// Whether SDL reaches a screen: its invisible drivers do not count.
bool display_there() {
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, "offscreen") != 0 &&
           std::strcmp(driver, "dummy") != 0;
}

void pictures_presented(benchmark::State& state, bench::Mode mode) {
    if (!display_there()) {
        bench::fail(state, "no display");
        return;
    }
    // One window for the whole run, as the game has, only resized for another mode: the
    // machine settles how it draws when it opens its first window, and a window opened
    // after one was closed does not draw the same way.
    const sdl_machine::Size shown = sdl_machine::window_picture_size();
    if ((shown.width != mode.width || shown.height != mode.height) &&
        !sdl_machine::open_picture_window({mode.width, mode.height})) {
        bench::fail(state, "no window");
        return;
    }
    const std::vector<std::uint8_t> pixels = bench::random_bytes(bench::picture_bytes(mode), 91);
    std::vector<std::uint8_t> registers = bench::random_bytes(platform::kPaletteBytes, 93);
    for (std::uint8_t& component : registers) component &= platform::kColourComponentMask;
    SDL_PumpEvents();
    for (auto _ : state) {
        sdl_machine::prepare_picture(pixels.data(), registers.data());
        sdl_machine::show_picture();
    }
    bench::compare_with(state, bench::memcpy_limit(mode));
}

const bool g_registered = [] {
    for (const bench::Mode& mode : bench::modes()) {
        benchmark::RegisterBenchmark((std::string("present/") + mode.name).c_str(),
                                     pictures_presented, mode);
    }
    return true;
}();

}  // namespace
