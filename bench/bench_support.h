// What the benchmarks share: the five modes by name, random positions drawn before the
// timing starts, and setting a mode on the headless machine.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace bench {

constexpr int kRandomPixels = 1000000;

struct Mode {
    const char* name;  // e.g. "640x400", as the figures are named
    std::uint8_t index;
    int width;
    int height;
};

inline const std::vector<Mode>& modes() {
    static const std::vector<Mode> all = {{"640x400", 0, 640, 400},
                                          {"640x480", 1, 640, 480},
                                          {"800x600", 2, 800, 600},
                                          {"1024x768", 3, 1024, 768},
                                          {"320x200", 4, 320, 200}};
    return all;
}

struct Point {
    int x;
    int y;
};

// count points inside width x height, the same ones in every run.
inline std::vector<Point> random_points(int count, int width, int height, unsigned seed = 1) {
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> column(0, width - 1), row(0, height - 1);
    std::vector<Point> points(static_cast<std::size_t>(count));
    for (Point& p : points) p = {column(generator), row(generator)};
    return points;
}

// The headless machine switched on afresh with mode index set up.
void start_mode(std::uint8_t index);

}  // namespace bench
