// Palette text to palette file and back, the palette file check, and the shipped palettes:
// their round trip, the worm colours' distances (also for colour-blind eyes) and the
// entries the game and the title screen rely on.
#include "assets/palette_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/colour_vision.h"
#include "support/scratch.h"

namespace {

using assets::build_palette;
using assets::dump_palette;

// Every entry i as (i mod 64, 63 - i mod 64, i / 4), lines in reverse order.
std::string reversed_palette_text() {
    std::string text;
    for (int i = 255; i >= 0; --i) {
        text += std::to_string(i) + " " + std::to_string(i % 64) + "\t" +
                std::to_string(63 - i % 64) + "  " + std::to_string(i / 4) + "  ; entry\n";
    }
    return text;
}

TEST(PaletteBuild, EntriesInAnyOrderLandAtTheirIndex) {
    std::vector<std::uint8_t> palette;
    std::string error;
    ASSERT_TRUE(build_palette("; header\n\n" + reversed_palette_text(), "p.txt", &palette, &error))
        << error;
    ASSERT_EQ(palette.size(), 768u);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(palette[3 * i], i % 64) << i;
        ASSERT_EQ(palette[3 * i + 1], 63 - i % 64) << i;
        ASSERT_EQ(palette[3 * i + 2], i / 4) << i;
    }
    std::vector<std::uint8_t> again;
    ASSERT_TRUE(build_palette(dump_palette(palette.data()), "dump", &again, &error)) << error;
    EXPECT_EQ(again, palette);
}

struct BadPalette {
    const char* name;
    std::string text;
    std::string message;
};

// Test names and messages show the row by its name, the same in every build.
void PrintTo(const BadPalette& row, std::ostream* out) {
    *out << row.name;
}

class PaletteRefusals : public ::testing::TestWithParam<BadPalette> {};

TEST_P(PaletteRefusals, NameTheLineAndTheProblem) {
    std::vector<std::uint8_t> palette;
    std::string error;
    EXPECT_FALSE(build_palette(GetParam().text, "bad.txt", &palette, &error));
    EXPECT_NE(error.find("bad.txt:" + GetParam().message), std::string::npos) << error;
    EXPECT_TRUE(palette.empty());
}

std::string full_palette_then(const std::string& line) {
    std::string text;
    for (int i = 0; i < 256; ++i) text += std::to_string(i) + " 1 2 3\n";
    return text + line;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PaletteRefusals,
    ::testing::Values(BadPalette{"ComponentAbove63", "0 0 64 0\n",
                                 "1: component 64 is out of range"},
                      BadPalette{"IndexAbove255", "\n256 0 0 0\n", "2: index 256 is not an entry"},
                      BadPalette{"ThreeNumbers", "0 1 2\n", "1: expected INDEX RED GREEN BLUE"},
                      BadPalette{"FiveNumbers", "0 1 2 3 4\n", "1: expected INDEX RED GREEN BLUE"},
                      BadPalette{"NotANumber", "0 1 2 x\n", "1: expected INDEX RED GREEN BLUE"},
                      BadPalette{"Negative", "0 1 -2 3\n", "1: expected INDEX RED GREEN BLUE"},
                      BadPalette{"Duplicate", full_palette_then("7 0 0 0\n"),
                                 "257: entry 7 is already set on line 8"},
                      BadPalette{"Missing", "0 0 0 0\n", " entry 1 is missing"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PaletteBytes, ChecksLengthAndComponents) {
    std::vector<std::uint8_t> bytes(768, 63);
    std::string problem;
    EXPECT_TRUE(assets::check_palette_bytes(bytes.data(), bytes.size(), &problem));
    EXPECT_FALSE(assets::check_palette_bytes(bytes.data(), 767, &problem));
    EXPECT_NE(problem.find("truncated: 767 bytes"), std::string::npos) << problem;
    bytes.push_back(200);  // past the palette: ignored, as the game ignores it
    EXPECT_TRUE(assets::check_palette_bytes(bytes.data(), bytes.size(), &problem));
    bytes[500] = 64;
    EXPECT_FALSE(assets::check_palette_bytes(bytes.data(), bytes.size(), &problem));
    EXPECT_NE(problem.find("byte 500 is 64"), std::string::npos) << problem;
}

std::vector<std::uint8_t> shipped(const char* name) {
    std::vector<std::uint8_t> palette;
    std::string error;
    const std::string source =
        tool_tests::read_file(std::string(TARVELIX_ASSET_SOURCES "/") + name);
    EXPECT_TRUE(build_palette(source, name, &palette, &error)) << error;
    return palette;
}

class ShippedPalette : public ::testing::TestWithParam<const char*> {};

TEST_P(ShippedPalette, DumpsToATextThatBuildsTheSameFile) {
    const std::vector<std::uint8_t> palette = shipped(GetParam());
    ASSERT_EQ(palette.size(), 768u);
    std::vector<std::uint8_t> again;
    std::string error;
    ASSERT_TRUE(build_palette(dump_palette(palette.data()), "dump", &again, &error)) << error;
    EXPECT_EQ(again, palette);
}

// Both palettes show the worms in the same colours: the title picture's trails are worms.
TEST_P(ShippedPalette, WormColoursAreBrightAndApartForEveryVision) {
    const std::vector<std::uint8_t> palette = shipped(GetParam());
    ASSERT_EQ(palette.size(), 768u);
    for (int worm = 1; worm <= 8; ++worm) {
        EXPECT_GE(assets::seen_as(&palette[3 * worm], assets::Vision::normal).l, 50.0)
            << "worm colour " << worm << " is dark on black";
    }
    // CIEDE2000: about 10 is a difference seen at a glance, 20 plainly different colours.
    // Eight bright colours cannot be kept further apart for dichromats than about 10.
    const auto pairs = assets::closest_worm_colours(palette.data());
    EXPECT_GE(pairs[0].difference, 20.0) << assets::worm_colour_report(palette.data());
    for (std::size_t v = 1; v < pairs.size(); ++v) {
        EXPECT_GE(pairs[v].difference, 9.0) << assets::worm_colour_report(palette.data());
    }
}

INSTANTIATE_TEST_SUITE_P(Both, ShippedPalette,
                         ::testing::Values("default-palette.txt", "creator-palette.txt"),
                         [](const auto& info) { return std::string(info.param).substr(0, 7); });

TEST(ShippedPalettes, KeepTheEntriesTheGameReliesOn) {
    const std::vector<std::uint8_t> game = shipped("default-palette.txt");
    const std::vector<std::uint8_t> title = shipped("creator-palette.txt");
    ASSERT_EQ(game.size(), 768u);
    ASSERT_EQ(title.size(), 768u);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(game[c], 0) << "entry 0 is the black of the free board";
        EXPECT_EQ(title[c], 0);
    }
    // The border differs from the black board and from a dead worm's white.
    const std::uint8_t* border = &game[3 * 15];
    EXPECT_GT(border[0] + border[1] + border[2], 60);
    EXPECT_LT(border[0] + border[1] + border[2], 3 * 63 - 30);
    // The title's text lines are bright.
    EXPECT_GE(assets::seen_as(&title[3 * 254], assets::Vision::normal).l, 85.0);
}

}  // namespace
