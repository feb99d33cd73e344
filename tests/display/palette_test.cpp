// Palette files, whole palettes, single colours and the grey ramp.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "support/headless_fixture.h"
#include "support/unprivileged.h"
#include "tarvelix/headless.h"
#include "tarvelix/tarvelix.h"

using namespace tarvelix;

namespace {

// Changes colours from files, from memory, one at a time and as a grey ramp, then compares the two
// places that hold them: the colour registers and the copy in Vesa.rgb. Selecting mode 1 first
// fills both with the same palette, so a snapshot of the registers can serve as the expected value
// for either. Registers keep six bits per component; load_pal and setpal read them back into the
// copy, whereas setcolor stores its arguments there unmasked. Files made by a test are noted in
// files_ and removed in TearDown.
class Palette : public HeadlessTest {
  protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        init(1);
    }
    void TearDown() override {
        for (const auto& name : files_) std::remove(name.c_str());
    }

    std::string write_file(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        // The stream is a temporary that closes at the end of this statement, so the bytes are on
        // file before the name is returned to the caller.
        std::ofstream(name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        files_.push_back(name);
        return name;
    }

    // 768 palette bytes and more: byte i holds i mod 64, so every component is valid.
    static std::vector<std::uint8_t> palette_bytes(std::size_t count) {
        std::vector<std::uint8_t> bytes(count);
        for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i % 64);
        return bytes;
    }

    static std::vector<std::uint8_t> registers() {
        // This returns a copy, so a snapshot taken earlier does not follow later changes to the
        // registers.
        return std::vector<std::uint8_t>(tarvelix::headless::colour_registers(),
                                         tarvelix::headless::colour_registers() + 768);
    }

    std::vector<std::string> files_;
};

TEST_F(Palette, MissingFileChangesNothing) {
    const auto before = registers();
    load_pal("no-such-palette.pal");
    EXPECT_STREQ(Vesa.errormsg, "LOAD_PAL FILEERROR");
    EXPECT_EQ(registers(), before);
    EXPECT_EQ(std::memcmp(Vesa.rgb, before.data(), 768), 0);
}

TEST_F(Palette, OnlyTheFirst768BytesOfALongerFileCount) {
    auto bytes = palette_bytes(1000);
    // Byte 768 would otherwise be 768 mod 64 = 0, the same as byte 0, and surplus bytes that
    // wrapped round to the first entries would go unnoticed.
    std::fill(bytes.begin() + 768, bytes.end(), 0x3F);
    load_pal(write_file("long.pal", bytes).c_str());
    const std::vector<std::uint8_t> expected(bytes.begin(), bytes.begin() + 768);
    EXPECT_EQ(registers(), expected);
    EXPECT_EQ(std::memcmp(Vesa.rgb, expected.data(), 768), 0);
    EXPECT_STREQ(Vesa.errormsg, "NO ERRORS");
}

TEST_F(Palette, ShortFileLeavesTheOtherEntriesAsTheyWere) {
    const auto before = registers();
    // Ten bytes cover entries 0 to 2 and the first component of entry 3, so a palette may end in
    // the middle of an entry.
    const auto bytes = palette_bytes(10);
    load_pal(write_file("short.pal", bytes).c_str());
    auto expected = before;
    std::copy(bytes.begin(), bytes.end(), expected.begin());
    EXPECT_EQ(registers(), expected);
    EXPECT_EQ(std::memcmp(Vesa.rgb, expected.data(), 768), 0);
}

TEST_F(Palette, ComponentsAboveSixBitsComeBackMasked) {
    std::vector<std::uint8_t> bytes(768, 0xFF);
    load_pal(write_file("bright.pal", bytes).c_str());
    for (int i = 0; i < 768; ++i) ASSERT_EQ(Vesa.rgb[i], 63) << i;
}

// The file can be read but not written, and load_pal must still refuse it.
TEST_F(Palette, WriteProtectedFileCountsAsMissing) {
    const std::string name = write_file("protected.pal", palette_bytes(768));
    ASSERT_EQ(chmod(name.c_str(), 0444), 0);
    const auto before = registers();
    // Root is not bound by permission bits, so the check gives up root, and it does so in a child
    // process to leave the other tests unaffected. Exit code 2 means that the conditions could not
    // be set up, 1 that the file was not refused. Leaving through _Exit skips TearDown in the
    // child, so the parent removes the file.
    EXPECT_EXIT(
        {
            if (!give_up_root() || access(name.c_str(), R_OK) != 0) std::_Exit(2);
            load_pal(name.c_str());
            const bool refused =
                std::strcmp(Vesa.errormsg, "LOAD_PAL FILEERROR") == 0 && registers() == before;
            std::_Exit(refused ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Palette, DirectoryCountsAsMissing) {
    load_pal(".");
    EXPECT_STREQ(Vesa.errormsg, "LOAD_PAL FILEERROR");
}

TEST_F(Palette, SetpalSetsAllAndReadsBack) {
    auto table = palette_bytes(768);
    table[5] = 200;
    // The table is passed as an integer address, so it must stay alive and hold 768 bytes during
    // the call.
    setpal(reinterpret_cast<std::uintptr_t>(table.data()));
    // 200 is 128 + 64 + 8, so the register keeps 8.
    table[5] = 200 & 63;
    EXPECT_EQ(registers(), table);
    EXPECT_EQ(std::memcmp(Vesa.rgb, table.data(), 768), 0) << "the copy is what the hardware holds";
}

TEST_F(Palette, SetcolorChangesOneEntryAndItsThreeBytes) {
    const auto before = registers();
    std::vector<std::uint8_t> rgb_before(Vesa.rgb, Vesa.rgb + 768);
    setcolor(5, 63, 0, 0);
    auto expected = before;
    // Entry n occupies bytes 3n to 3n + 2, which for entry 5 are bytes 15 to 17.
    expected[15] = 63;
    expected[16] = 0;
    expected[17] = 0;
    EXPECT_EQ(registers(), expected);
    rgb_before[15] = 63;
    rgb_before[16] = 0;
    rgb_before[17] = 0;
    EXPECT_EQ(std::vector<std::uint8_t>(Vesa.rgb, Vesa.rgb + 768), rgb_before);
}

TEST_F(Palette, SetcolorStoresItsValuesWithoutReadingBack) {
    // 70 is one step past the six-bit range: the copy keeps 70 while the register holds 6, so the
    // two disagree until the palette is read back.
    setcolor(7, 70, 1, 2);
    EXPECT_EQ(Vesa.rgb[21], 70);
    EXPECT_EQ(tarvelix::headless::colour_registers()[21], 70 & 63);
}

TEST_F(Palette, GreyRampCoversEntries0To188) {
    const auto before = registers();
    graypal_191();
    const auto after = registers();
    // The listed entries follow n / 3, (n + 1) / 3 and (n + 2) / 3 in whole numbers. Raising one
    // component at a time gives three shades per level: entry 187 is 62, 62, 63 and entry 188 is
    // 62, 63, 63.
    const int entries[][4] = {{0, 0, 0, 0}, {1, 0, 0, 1},      {2, 0, 1, 1},     {3, 1, 1, 1},
                              {4, 1, 1, 2}, {187, 62, 62, 63}, {188, 62, 63, 63}};
    for (const auto& e : entries) {
        EXPECT_EQ(after[3 * e[0]], e[1]) << "entry " << e[0];
        EXPECT_EQ(after[3 * e[0] + 1], e[2]) << "entry " << e[0];
        EXPECT_EQ(after[3 * e[0] + 2], e[3]) << "entry " << e[0];
    }
    // The ramp takes 189 entries, or 567 bytes, and the palette from there on must survive.
    for (int i = 189 * 3; i < 768; ++i) EXPECT_EQ(after[i], before[i]) << "byte " << i;
    EXPECT_EQ(std::memcmp(Vesa.rgb, after.data(), 768), 0);
}

}  // namespace
