// The digests machines compare: each part of the game's state moves the state digest, and
// each data file's bytes, or its absence, move the data digest.
#include "netplay/digests.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "game/random.h"
#include "game/worm.h"
#include "support/file_bytes.h"
#include "support/headless_fixture.h"
#include "tarvelix/tarvelix.h"

using namespace tarvelix;

namespace netplay {
namespace {

// The digest takes no arguments and reads global state, so SetUp gives the worms, the random
// generator and the screen a known start before each test.
class StateDigest : public HeadlessTest {
  protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        std::memset(player, 0, sizeof player);
        game::seed_random(game::kRandomSeed);
        ASSERT_EQ(init(0), 0);
    }
    // The tests advance the random state, which outlives the fixture, so the seed is put back for
    // whatever runs next in the process.
    void TearDown() override { game::seed_random(game::kRandomSeed); }
};

TEST_F(StateDigest, EachPartOfTheStateMovesTheDigest) {
    const std::uint64_t before = state_digest();
    EXPECT_EQ(state_digest(), before);  // reading changes nothing
    // Each undo must restore the state exactly, because every row is compared with the same
    // starting digest. The random state can't be stepped back, so its undo seeds again with the
    // value SetUp used. The pixel is the last of 640 x 400, at 255999, and 767 is the last palette
    // byte; flipping its low bit twice restores it whatever it held.
    const struct {
        const char* part;
        std::function<void()> change;
        std::function<void()> undo;
    } parts[] = {
        {"a worm's x", [] { player[3].x += 0.5f; }, [] { player[3].x -= 0.5f; }},
        {"a worm's heading", [] { player[7].dir = 0.125f; }, [] { player[7].dir = 0; }},
        {"a worm's gap", [] { player[0].hole = 12; }, [] { player[0].hole = 0; }},
        {"a worm's score", [] { player[5].points = 1; }, [] { player[5].points = 0; }},
        {"the random state", [] { game::random_number(); },
         [] { game::seed_random(game::kRandomSeed); }},
        {"a pixel", [] { Vesa.buffert[640 * 399 + 639] = 9; },
         [] { Vesa.buffert[640 * 399 + 639] = 0; }},
        {"a palette entry", [] { Vesa.rgb[767] ^= 1; }, [] { Vesa.rgb[767] ^= 1; }},
    };
    for (const auto& part : parts) {
        part.change();
        EXPECT_NE(state_digest(), before) << part.part;
        part.undo();
        // Shows that the digest depends on the present state alone, not on what happened before,
        // and that the next row starts clean.
        EXPECT_EQ(state_digest(), before) << part.part;
    }
}

TEST_F(StateDigest, BytesPastThePictureDoNotCount) {
    const std::uint64_t before = state_digest();
    // The last pixel of 640 x 400 is byte 255999, so byte 256000 is the first one outside the
    // picture.
    Vesa.buffert[640 * 400] = 7;
    EXPECT_EQ(state_digest(), before);
    Vesa.buffert[640 * 400] = 0;
}

// Gives each test a new directory holding every data file, so a test can damage or remove files
// without touching the real ones.
class DataDigest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char scratch[] = "/tmp/tarvelix-digest-XXXXXX";
        ASSERT_NE(mkdtemp(scratch), nullptr);
        dir_ = scratch;
        for (const char* name : kDataFiles) write(name, std::string(name) + " bytes");
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    void write(const std::string& name, const std::string& bytes) {
        test_files::write_file(dir_ + "/" + name, bytes);
    }
    std::string dir_;
};

TEST_F(DataDigest, EveryFileCountsAndAMissingOneDiffersFromAnEmptyOne) {
    const std::uint64_t before = data_files_digest(dir_);
    EXPECT_EQ(data_files_digest(dir_), before);
    for (const char* name : kDataFiles) {
        // The new content has the same length as the old, so the bytes themselves must count. The
        // file is restored below so that each pass changes one file.
        write(name, std::string(name) + " bytez");
        EXPECT_NE(data_files_digest(dir_), before) << name;
        write(name, std::string(name) + " bytes");
    }
    // An empty file and a missing one both supply no bytes, so the digest has to record absence
    // separately.
    write("creator", "");
    const std::uint64_t empty = data_files_digest(dir_);
    std::filesystem::remove(dir_ + "/creator");
    const std::uint64_t missing = data_files_digest(dir_);
    EXPECT_NE(empty, before);
    EXPECT_NE(missing, before);
    EXPECT_NE(missing, empty);
}

// Bytes moved from the end of one file to the start of the next still change the digest.
TEST_F(DataDigest, BytesMovedBetweenFilesCount) {
    // Joined together the two files read "abc" both before and after the move, so the digest must
    // also depend on where each file ends.
    write("default.pal", "ab");
    write("creator.pal", "c");
    const std::uint64_t before = data_files_digest(dir_);
    write("default.pal", "a");
    write("creator.pal", "bc");
    EXPECT_NE(data_files_digest(dir_), before);
}

}  // namespace
}  // namespace netplay
