// What the benchmarks share: the five modes by name, random inputs drawn before the timing
// starts, the labels that name the limit a figure is compared with, failures that the
// program's exit status reports, buffers placed apart within their pages, a scratch
// directory, and the game set up and played on the headless machine.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

constexpr int kRandomPixels = 1000000;
constexpr int kWorms = 8;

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

// The modes the game itself can be started in (all but 320 x 200).
inline std::vector<Mode> game_modes() {
    std::vector<Mode> game;
    for (const Mode& mode : modes()) {
        if (mode.index <= 3) game.push_back(mode);
    }
    return game;
}

inline const Mode& largest_mode() {
    return modes()[3];
}

inline std::size_t picture_bytes(const Mode& mode) {
    return static_cast<std::size_t>(mode.width) * static_cast<std::size_t>(mode.height);
}

// The names of the limits for a mode's picture, e.g. "limit/memcpy/256000".
inline std::string memcpy_limit(const Mode& mode) {
    return "limit/memcpy/" + std::to_string(picture_bytes(mode));
}
inline std::string memset_limit(const Mode& mode) {
    return "limit/memset/" + std::to_string(picture_bytes(mode));
}
// The random byte stores into an array of a mode's picture size, e.g.
// "limit/array_write/640x400".
inline std::string array_write_limit(const Mode& mode) {
    return std::string("limit/array_write/") + mode.name;
}

// Whether a figure does at least its limit's work: moves the same bytes or more.
enum class Bound { no, yes };

// Names the limit this figure's median is divided by in the report, and the largest ratio
// it should reach (none when target <= 0). The label reads "vs=LIMIT target=RATIO", with
// "bound=yes" for a figure bound by its limit: one that runs faster than such a limit shows
// the limit is not the fastest code for those bytes. A limit named here may stand for
// several ways of writing the same plain code, each a figure named LIMIT/WAY; the report
// divides by the fastest of them.
inline void compare_with(benchmark::State& state, const std::string& limit, double target = 0,
                         Bound bound = Bound::no) {
    std::ostringstream label;
    label << "vs=" << limit;
    if (target > 0) label << " target=" << target;
    if (bound == Bound::yes) label << " bound=yes";
    state.SetLabel(label.str());
}

// For a limit: names the limit whose bandwidth, for the same bytes, this one's is checked
// against in the report (bytes per second, set with SetBytesProcessed). The label reads
// "check=LIMIT".
inline void check_against(benchmark::State& state, const std::string& limit) {
    state.SetLabel("check=" + limit);
}

// Stops this figure with message, as SkipWithError does, and makes the program exit with
// status 1 when all figures have run: a figure whose own check failed measured nothing.
void fail(benchmark::State& state, const std::string& message);

// The figures that failed so far.
int failures();

// count buffers of bytes each in one block: each starts on a 64-byte boundary at its own
// place within a 4 KB page, buffer k at k x 4096 / count bytes into it. A copy between two
// buffers at the same place in their pages, or one a few bytes behind the other, runs many
// times slower on some processors (loads wait on earlier stores whose low 12 address bits
// match): a limit measured that way is no limit. The bytes start as zero.
class PlacedBuffers {
  public:
    PlacedBuffers(std::size_t bytes, int count);
    std::uint8_t* operator[](int k) const { return block_.get() + k * stride_ + k * shift_; }

  private:
    struct Free {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<std::uint8_t, Free> block_;
    std::size_t stride_;
    std::size_t shift_;
};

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

// count bytes 0 to 255, the same ones in every run.
inline std::vector<std::uint8_t> random_bytes(std::size_t count, unsigned seed) {
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::uint8_t> bytes(count);
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(byte(generator));
    return bytes;
}

// The headless machine switched on afresh with mode index set up.
void start_mode(std::uint8_t index);

// A directory of its own under the system's temporary directory, removed with everything
// in it when the object goes.
struct ScratchDirectory {
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    std::string file(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

// The directory of data files the build made (font, palettes, title picture), or an empty
// string when it is not there complete.
std::string built_data_directory();

// Writes a font, the two palettes and a title picture of its own into directory, for a
// build without data files.
void write_stand_in_data(const std::string& directory);

// A new round in the mode set up: the cleared board with its border, the worms at their
// start places, the first players of them alive and active, scores zero, keys loaded and
// an empty keyboard buffer, as the game starts one.
void start_round(int players);

// Plays the round started with start_round, steering with random keys drawn from seed,
// until fewer than two worms are alive or max_frames have passed, and leaves the board as
// the round ends, before the score screen. Returns the frames played.
int play_round_to_end(unsigned seed, int max_frames);

}  // namespace bench
