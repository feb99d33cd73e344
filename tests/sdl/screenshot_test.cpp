// Screenshots: the next free tarvelix-NNN.png, and the picture written through the colour
// registers it was shown with.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/png_pictures.h"
#include "platform/sdl/sdl_screenshot.h"

namespace tarvelix::sdl_machine {
namespace {

// Runs each test in a fresh empty directory of its own.
class InEmptyDirectory : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the X's in place, so the template has to be a writable array, not a
        // pointer to a literal.
        char pattern[] = "/tmp/tarvelix-shots-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory_ = pattern;
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        // Kept before the chdir as an absolute path, so TearDown can return even when the test has
        // removed its directory.
        previous_ = here;
        ASSERT_EQ(chdir(directory_.c_str()), 0);
    }
    void TearDown() override {
        // The working directory belongs to the whole process: without this step the next test
        // would start inside a deleted directory.
        ASSERT_EQ(chdir(previous_.c_str()), 0);
        std::system(("rm -rf '" + directory_ + "'").c_str());
    }
    // Makes an empty file, enough to occupy a name. The ASSERT needs a void function and on
    // failure leaves only touch, not the calling test.
    static void touch(const std::string& name) {
        std::FILE* file = std::fopen(name.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
    }

    std::string directory_;
    std::string previous_;
};

TEST_F(InEmptyDirectory, NextNameIsTheLowestNumberNotTaken) {
    EXPECT_EQ(next_screenshot_name(), "tarvelix-000.png");
    touch("tarvelix-000.png");
    touch("tarvelix-001.png");
    // Leaves a gap at 002, so a search that took the highest number plus one would give 004 here
    // and fail.
    touch("tarvelix-003.png");
    EXPECT_EQ(next_screenshot_name(), "tarvelix-002.png");
    touch("tarvelix-002.png");
    EXPECT_EQ(next_screenshot_name(), "tarvelix-004.png");
    // The argument is where the search starts: 004 is still free, yet 999 is returned.
    EXPECT_EQ(next_screenshot_name(999), "tarvelix-999.png");
    touch("tarvelix-999.png");
    // Three digits are a minimum width, so the numbering runs on past 999.
    EXPECT_EQ(next_screenshot_name(999), "tarvelix-1000.png");
}

TEST_F(InEmptyDirectory, DirectoryWithTheNameCountsAsTaken) {
    ASSERT_EQ(mkdir("tarvelix-000.png", 0700), 0);
    EXPECT_EQ(next_screenshot_name(), "tarvelix-001.png");
}

TEST_F(InEmptyDirectory, PictureIsSavedWithTheShownColours) {
    const Size size{3, 2};
    // Two rows of three colour indices; 255 reaches the last of the 256 register triples, at bytes
    // 765 to 767.
    const std::vector<std::uint8_t> pixels = {0, 1, 2, 2, 1, 255};
    std::vector<std::uint8_t> registers(768, 0);
    const std::uint8_t colours[][3] = {{0, 0, 0}, {63, 0, 21}, {1, 32, 63}};
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k) registers[3 * i + k] = colours[i][k];
    }
    registers[3 * 255] = 63;
    std::string error;
    // Takes the first name, so the save must pick 001 and leave this file alone.
    touch("tarvelix-000.png");
    ASSERT_EQ(save_screenshot(pixels.data(), size, registers.data(), &error), "tarvelix-001.png")
        << error;
    png_pictures::Picture shot;
    ASSERT_TRUE(png_pictures::read_png("tarvelix-001.png", &shot, &error)) << error;
    EXPECT_EQ(shot.width, 3);
    EXPECT_EQ(shot.height, 2);
    // The indices come back unchanged; only the palette is converted.
    EXPECT_EQ(shot.pixels, pixels);
    // 6-bit components widened as v << 2 | v >> 4: 63 -> 255, 21 -> 85, 1 -> 4, 32 -> 130.
    const std::uint8_t widened[][3] = {{0, 0, 0}, {255, 0, 85}, {4, 130, 255}};
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(shot.palette[3 * i + k], widened[i][k]) << i << "," << k;
    }
    EXPECT_EQ(shot.palette[3 * 255], 255);
}

TEST_F(InEmptyDirectory, FailureToWriteIsReported) {
    // The current directory removed from under the program: no file can be made in it,
    // not even by root.
    ASSERT_EQ(rmdir(directory_.c_str()), 0);
    const std::vector<std::uint8_t> pixels(4, 0);
    const std::vector<std::uint8_t> registers(768, 0);
    std::string error;
    // An empty name signals failure, with the reason in error.
    EXPECT_EQ(save_screenshot(pixels.data(), {2, 2}, registers.data(), &error), "");
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace tarvelix::sdl_machine
