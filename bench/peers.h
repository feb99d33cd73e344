// What the peers' figures share: their names and labels. Each peer figure draws what a
// figure of the library draws, from the same inputs, with a peer library's own calls; it is
// named "peer/LIBRARY/FIGURE" and its label "peer_of=FIGURE" names the library's figure,
// which bench/run divides by the fastest of its peers.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench_support.h"

namespace bench {

inline std::string peer_name(const std::string& library, const std::string& figure) {
    return "peer/" + library + "/" + figure;
}

inline void peer_of(benchmark::State& state, const std::string& figure) {
    state.SetLabel("peer_of=" + figure);
}

// A peer library's figures, each drawing what the library's figure of the same name draws.
struct PeerFigures {
    void (*random_pixels)(benchmark::State&, Mode);
    void (*fullscreen_bar)(benchmark::State&);
    void (*random_bars)(benchmark::State&);
    void (*random_lines)(benchmark::State&);
    void (*random_ellipses)(benchmark::State&);
    void (*empty_screen_filled)(benchmark::State&, Mode);
    void (*images_drawn)(benchmark::State&);
};

// Registers the figures under the library's figures' names: putpixel in every mode, the
// bars, lines and ellipses, the fill of an empty screen at 1024 x 768 and 320 x 200, and
// the images.
inline bool register_peer_figures(const std::string& library, const PeerFigures& figures) {
    const std::string largest = largest_mode().name;
    for (const Mode& mode : modes()) {
        benchmark::RegisterBenchmark(
            peer_name(library, std::string("putpixel/") + mode.name).c_str(), figures.random_pixels,
            mode);
    }
    benchmark::RegisterBenchmark(peer_name(library, "bar/fullscreen/" + largest).c_str(),
                                 figures.fullscreen_bar);
    benchmark::RegisterBenchmark(peer_name(library, "bar/random").c_str(), figures.random_bars);
    benchmark::RegisterBenchmark(peer_name(library, "line/random").c_str(), figures.random_lines);
    benchmark::RegisterBenchmark(peer_name(library, "ellipse/random").c_str(),
                                 figures.random_ellipses);
    for (std::uint8_t index : {3, 4}) {
        const Mode& mode = modes()[index];
        benchmark::RegisterBenchmark(
            peer_name(library, std::string("fill/empty/") + mode.name).c_str(),
            figures.empty_screen_filled, mode);
    }
    benchmark::RegisterBenchmark(peer_name(library, "putimage/155x153").c_str(),
                                 figures.images_drawn);
    return true;
}

}  // namespace bench
