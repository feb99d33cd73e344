// The benchmarks' shared helpers (see bench_support.h): placed buffers, the scratch
// directory, data files, and the game set up and played on the headless machine.
#include "bench_support.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "game/keyboard.h"
#include "game/loop.h"
#include "game/rounds.h"
#include "game/start.h"
#include "game/steering.h"
#include "game/worm.h"
#include "tarvelix/headless.h"
#include "tarvelix/tarvelix.h"

using namespace tarvelix;

namespace bench {
namespace {

constexpr const char* kDataFiles[] = {"fontcmca.dat", "default.pal", "creator.pal", "creator"};
constexpr int kFontBytes = 2016;
constexpr int kPaletteBytes = 768;
constexpr int kTitleWidth = 155;
constexpr int kTitleHeight = 153;
constexpr std::uint8_t kLargestComponent = 63;
// A glyph row of the stand-in font sets a pixel with this chance, about as many as the
// letters of a real font do.
constexpr double kGlyphInk = 0.3;
// Each frame, each worm turns with this chance when a round is played with random keys.
constexpr double kTurnChance = 0.15;
constexpr std::size_t kPageBytes = 4096;
constexpr std::size_t kLineBytes = 64;

std::size_t whole_pages(std::size_t bytes) {
    return (bytes + kPageBytes - 1) / kPageBytes * kPageBytes;
}

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<std::uint8_t> stand_in_font() {
    std::mt19937 generator(7);
    std::bernoulli_distribution ink(kGlyphInk);
    std::vector<std::uint8_t> font(kFontBytes);
    for (std::uint8_t& row : font) {
        for (int bit = 0; bit < 8; ++bit)
            row = static_cast<std::uint8_t>(row | ink(generator) << bit);
    }
    return font;
}

// A palette of random colours, each component within the colour registers' 6 bits.
std::vector<std::uint8_t> stand_in_palette(unsigned seed) {
    std::vector<std::uint8_t> palette = random_bytes(kPaletteBytes, seed);
    for (std::uint8_t& component : palette) component &= kLargestComponent;
    return palette;
}

std::vector<std::uint8_t> stand_in_title() {
    std::vector<std::uint8_t> block = {kTitleWidth, 0, kTitleHeight, 0};
    const std::vector<std::uint8_t> pixels = random_bytes(kTitleWidth * kTitleHeight, 9);
    block.insert(block.end(), pixels.begin(), pixels.end());
    return block;
}

}  // namespace

PlacedBuffers::PlacedBuffers(std::size_t bytes, int count)
    : stride_(whole_pages(bytes) + kPageBytes),
      shift_(kPageBytes / static_cast<std::size_t>(count) / kLineBytes * kLineBytes) {
    const std::size_t total = stride_ * static_cast<std::size_t>(count);
    block_.reset(static_cast<std::uint8_t*>(std::aligned_alloc(kPageBytes, total)));
    if (!block_) throw std::runtime_error("no room for the buffers");
    // Written once, so that no page is first touched while a figure is timed.
    std::memset(block_.get(), 0, total);
}

void start_mode(std::uint8_t index) {
    tarvelix::headless::reset();
    init(index);
}

ScratchDirectory::ScratchDirectory() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tarvelix-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no scratch directory");
    path = pattern;
}

ScratchDirectory::~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::string built_data_directory() {
    const std::string directory = TARVELIX_BENCH_DATA_DIR;
    for (const char* name : kDataFiles) {
        if (!std::filesystem::is_regular_file(directory + "/" + name)) return "";
    }
    return directory;
}

void write_stand_in_data(const std::string& directory) {
    write_file(directory + "/fontcmca.dat", stand_in_font());
    write_file(directory + "/default.pal", stand_in_palette(11));
    write_file(directory + "/creator.pal", stand_in_palette(13));
    write_file(directory + "/creator", stand_in_title());
}

void start_round(int players) {
    players_start = players;
    cls(0);
    game::draw_border();
    load_start_player_pos();
    init_player(players);
    zero_points();
    load_pkey();
    flush_keybuf();
}

int play_round_to_end(unsigned seed, int max_frames) {
    std::mt19937 generator(seed);
    std::bernoulli_distribution turns(kTurnChance), left(0.5);
    int frames = 0;
    while (frames < max_frames && worms_alive() >= 2) {
        for (int n = 0; n < kPlayers; ++n) {
            if (turns(generator)) tarvelix::headless::type(left(generator) ? pkey[n].l : pkey[n].r);
        }
        // The loop's first five steps: the sixth would start the next round and clear the
        // board this is played for.
        vis_players();
        updateX();
        plot_players();
        move_all_fucking_worms();
        key_handler();
        ++frames;
    }
    return frames;
}

}  // namespace bench
