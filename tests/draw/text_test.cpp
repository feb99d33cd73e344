// Bitmap text: the font file's layout and reversed bit order, the font load, and where a
// string stops.
#include "draw/text.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "drawing_fixture.h"
#include "support/unprivileged.h"

using namespace tarvelix;

namespace {

constexpr int kRecord = 9;  // bytes of one glyph record

// The record of code ch starts at (ch - 32) * 9; row r is its byte 1 + r.
int row_offset(int code, int row) {
    return (code - 32) * kRecord + 1 + row;
}

class Text : public Draw640 {
  protected:
    void TearDown() override {
        for (const auto& name : files_) std::remove(name.c_str());
    }

    std::string write_font(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream(name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        files_.push_back(name);
        return name;
    }

    // A font in which every glyph is a single pixel at the left end of row 0.
    static void load_dot_font() {
        for (int code = 32; code < 256; ++code) t_buffert[row_offset(code, 0)] = 1;
        textloaded = 1;
    }

    std::vector<std::string> files_;
};

TEST_F(Text, BitZeroIsTheLeftmostPixel) {
    const std::uint8_t rows[8] = {0x01, 0x80, 0x05, 0x00, 0x00, 0x00, 0x00, 0xFF};
    for (int r = 0; r < 8; ++r) t_buffert[row_offset('A', r)] = rows[r];
    printchar(100, 20, 'A', 7);
    std::vector<Pixel> expected = {{100, 20}, {107, 21}, {100, 22}, {102, 22}};
    for (int x = 100; x < 108; ++x) expected.push_back({x, 27});
    EXPECT_TRUE(buffer_shows(picture_with(expected, 7)));
}

TEST_F(Text, RecordsSitAtTheirOffsetsAndByteZeroIsNotDrawn) {
    std::vector<std::uint8_t> font(kFontBytes, 0);
    for (int code = 32; code < 256; ++code) font[(code - 32) * kRecord] = 0xFF;
    font[1] = 0x01;               // code 32, row 0: bytes 1 to 8 of the file
    font[8] = 0x80;               // code 32, row 7
    font[kFontBytes - 8] = 0x02;  // code 255, row 0: the last eight bytes
    font[kFontBytes - 1] = 0x40;  // code 255, row 7
    ASSERT_EQ(loadtext(write_font("records.dat", font).c_str()), 0);
    EXPECT_EQ(textloaded, 1);
    printchar(0, 0, 32, 3);
    printchar(20, 0, 255, 4);
    for (int code = 33; code < 255; ++code) printchar(40, 40, static_cast<std::uint8_t>(code), 5);
    auto expected = picture_with({{0, 0}, {7, 7}}, 3);
    expected[0 * 640 + 21] = 4;
    expected[7 * 640 + 26] = 4;
    EXPECT_TRUE(buffer_shows(expected));
}

TEST_F(Text, CodesBelow32DrawNothing) {
    std::memset(t_buffert, 0xFF, sizeof t_buffert);
    for (int code : {0, 10, 31}) printchar(10, 10, static_cast<std::uint8_t>(code), 6);
    EXPECT_TRUE(buffer_shows(picture_with({}, 0)));
}

TEST_F(Text, StringStopsAtTheFirstControlCharacter) {
    load_dot_font();
    textxy(0, 0, "AB\nCD", 2);
    textxy(0, 10, "", 2);
    textxy(0, 20, nullptr, 2);
    EXPECT_TRUE(buffer_shows(picture_with({{0, 0}, {8, 0}}, 2)));
}

TEST_F(Text, CharactersAbove127AreDrawnToo) {
    load_dot_font();
    textxy(0, 0, "\x80\xFF", 2);
    EXPECT_TRUE(buffer_shows(picture_with({{0, 0}, {8, 0}}, 2)));
}

TEST_F(Text, NothingIsDrawnBeforeAFontIsLoaded) {
    load_dot_font();
    textloaded = 0;
    textxy(0, 0, "ABC", 2);
    EXPECT_TRUE(buffer_shows(picture_with({}, 0)));
}

struct Cut {
    const char* name;
    std::uint8_t mode;
    int characters;  // how many characters a long string keeps: width / 8 + 1
};

void PrintTo(const Cut& row, std::ostream* out) {
    *out << row.name;
}

class TextCut : public Text, public ::testing::WithParamInterface<Cut> {};

// The cut counts from sx, not from column 0: started so far left that only the last four
// characters it keeps land on the picture, at columns 0, 8, 16 and 24.
TEST_P(TextCut, KeepsWidthOver8PlusOneCharactersWhereverItStarts) {
    const Cut& row = GetParam();
    ASSERT_EQ(init(row.mode), 0);
    load_dot_font();
    const std::string text(200, 'x');
    textxy(24 - 8 * (row.characters - 1), 3, text.c_str(), 1);
    EXPECT_TRUE(buffer_shows(picture_with({{0, 3}, {8, 3}, {16, 3}, {24, 3}}, 1)));
}

INSTANTIATE_TEST_SUITE_P(Modes, TextCut,
                         ::testing::Values(Cut{"w320", 4, 41}, Cut{"w640", 0, 81},
                                           Cut{"w800", 2, 101}, Cut{"w1024", 3, 129}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Text, HundredCharactersFromColumn0ShowEighty) {
    load_dot_font();
    const std::string text(100, 'x');
    textxy(0, 0, text.c_str(), 1);
    std::vector<Pixel> dots;
    for (int x = 0; x < 640; x += 8) dots.push_back({x, 0});
    EXPECT_TRUE(buffer_shows(picture_with(dots, 1)));
    EXPECT_TRUE(rest_of_buffer_untouched());
}

TEST_F(Text, MissingFileChangesNothing) {
    t_buffert[5] = 0x33;
    Vesa.errormsg = "NO ERRORS";
    EXPECT_EQ(loadtext("no-such-font.dat"), 1);
    EXPECT_EQ(textloaded, 0);
    EXPECT_EQ(t_buffert[5], 0x33);
    EXPECT_STREQ(Vesa.errormsg, "NO ERRORS");
}

TEST_F(Text, ShortFileReplacesOnlyTheBytesItHolds) {
    std::memset(t_buffert, 0xAA, sizeof t_buffert);
    const std::vector<std::uint8_t> ten = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(loadtext(write_font("ten.dat", ten).c_str()), 0);
    EXPECT_EQ(textloaded, 1);
    EXPECT_EQ(std::memcmp(t_buffert, ten.data(), ten.size()), 0);
    for (int i = 10; i < kFontBytes; ++i) ASSERT_EQ(t_buffert[i], 0xAA) << i;
}

TEST_F(Text, LongerFileIsReadOnlyUpToTheFontSize) {
    std::vector<std::uint8_t> bytes(kFontBytes + 100, 0x11);
    std::fill(bytes.begin() + kFontBytes, bytes.end(), 0x22);
    EXPECT_EQ(loadtext(write_font("long.dat", bytes).c_str()), 0);
    for (int i = 0; i < kFontBytes; ++i) ASSERT_EQ(t_buffert[i], 0x11) << i;
}

TEST_F(Text, WriteProtectedFontLoads) {
    // The font is only read, so a read-only file is no obstacle (checked without root,
    // which would open it for writing all the same).
    std::vector<std::uint8_t> font(kFontBytes, 0);
    font[row_offset('A', 0)] = 0x01;
    const std::string name = write_font("protected.dat", font);
    ASSERT_EQ(chmod(name.c_str(), 0444), 0);
    EXPECT_EXIT(
        {
            if (!give_up_root() || access(name.c_str(), R_OK) != 0) std::_Exit(2);
            const bool loaded = loadtext(name.c_str()) == 0 && textloaded == 1 &&
                                t_buffert[row_offset('A', 0)] == 0x01;
            std::_Exit(loaded ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
