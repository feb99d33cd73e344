// The game tests' fixture and its helpers.
#include "game_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "draw/text.h"
#include "game/keyboard.h"
#include "game/random.h"
#include "game/start.h"
#include "game/steering.h"
#include "game/worm.h"
#include "tarvelix/headless.h"
#include "tarvelix/tarvelix.h"

using namespace tarvelix;

namespace game_test {

// Clears the globals that one test could leave behind for the next. Seeding with the same constant
// gives each test the same random sequence.
void reset_game_state() {
    std::memset(player, 0, sizeof player);
    std::memset(pkey, 0, sizeof pkey);
    vesa_init_mode = 0;
    players_start = 2;
    prgmsg = nullptr;
    std::memset(t_buffert, 0, sizeof t_buffert);
    textloaded = 0;
    game::seed_random(game::kRandomSeed);
    game::key_read_observer = nullptr;
}

// A relative name lands in the scratch folder, which SetUp makes the current directory. The ASSERT
// returns only from this function, so a caller runs on after a failed write.
void write_file(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << "cannot write " << name;
}

std::vector<std::uint8_t> test_palette() {
    std::vector<std::uint8_t> palette(768);
    // The remainder keeps each component within 0 to 63: entry 50 becomes 50, 7, 28. Entries 64
    // apart get the same colour.
    for (int i = 0; i < 256; ++i) {
        palette[3 * i] = static_cast<std::uint8_t>(i % 64);
        palette[3 * i + 1] = static_cast<std::uint8_t>((i + 21) % 64);
        palette[3 * i + 2] = static_cast<std::uint8_t>((i + 42) % 64);
    }
    return palette;
}

std::vector<std::uint8_t> corner_dot_font() {
    std::vector<std::uint8_t> font(2016, 0);
    // Each code from 32 up has nine bytes, 224 * 9 = 2016 in all. The dot goes in the second byte,
    // so code 255 sets byte 2008; code 32 stays blank.
    for (int code = 33; code <= 255; ++code) font[(code - 32) * 9 + 1] = 1;  // row 0, bit 0
    return font;
}

std::vector<std::uint8_t> buffer_picture() {
    return std::vector<std::uint8_t>(Vesa.buffert, Vesa.buffert + Vesa.xsize * Vesa.ysize);
}

std::vector<std::uint8_t> presented_picture() {
    const std::uint8_t* memory = tarvelix::headless::video_memory();
    return std::vector<std::uint8_t>(memory, memory + Vesa.xsize * Vesa.ysize);
}

std::vector<std::uint8_t> board_with_border() {
    const int w = Vesa.xsize;
    const int h = Vesa.ysize;
    std::vector<std::uint8_t> picture(static_cast<std::size_t>(w * h), 0);
    for (int x = 0; x < w; ++x) picture[x] = picture[(h - 1) * w + x] = kBorder;
    for (int y = 0; y < h; ++y) picture[y * w] = picture[y * w + w - 1] = kBorder;
    return picture;
}

void put_cross(std::vector<std::uint8_t>* picture, int x, int y, std::uint8_t colour) {
    const int w = Vesa.xsize;
    const int h = Vesa.ysize;
    const int dx[5] = {0, 1, -1, 0, 0};
    const int dy[5] = {0, 0, 0, -1, 1};
    for (int i = 0; i < 5; ++i) {
        const int px = x + dx[i];
        const int py = y + dy[i];
        // Clipped on each axis by itself: at x = 0 the left arm's px of -1 would otherwise land on
        // the last pixel of the row above.
        if (px >= 0 && px < w && py >= 0 && py < h) (*picture)[py * w + px] = colour;
    }
}

}  // namespace game_test

void GameTest::SetUp() {
    HeadlessTest::SetUp();
    game_test::reset_game_state();
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    previous_directory_ = here;
    // mkdtemp replaces the X's in place, so this must be a writable array.
    char scratch[] = "/tmp/tarvelix-game-XXXXXX";
    ASSERT_NE(mkdtemp(scratch), nullptr);
    scratch_ = scratch;
    ASSERT_EQ(chdir(scratch), 0);
    // Last, so that init runs on the reset state with the scratch folder as current directory.
    SetUpMode(0);
}

void GameTest::SetUpMode(std::uint8_t mode) {
    ASSERT_EQ(init(mode), 0);
}

void GameTest::TearDown() {
    // An empty string marks a step that SetUp did not reach, as TearDown runs even after SetUp
    // fails.
    if (!previous_directory_.empty()) {
        EXPECT_EQ(chdir(previous_directory_.c_str()), 0);
    }
    // With an error code remove_all reports failure instead of throwing.
    std::error_code ignored;
    if (!scratch_.empty()) std::filesystem::remove_all(scratch_, ignored);
}
