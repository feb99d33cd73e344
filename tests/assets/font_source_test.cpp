// Font text to font file and back: the bit order, the record layout, the spare byte,
// every refusal with its line, and the round trip of the shipped font.
#include "assets/font_source.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/scratch.h"

namespace {

using assets::build_font;
using assets::dump_font;

// Feeds font texts to the builder and checks the exact bytes or the exact complaint, then turns
// fonts back into text with the dumper. Most inputs come from font_text, which writes a complete
// font of blank glyphs and swaps in the few a test is about, so expected offsets and line numbers
// follow from the glyph code. A record is 9 bytes, the spare byte and then eight rows from the
// top, and code c starts at (c - 32) * 9. The last tests apply the same two functions to the
// shipped font and look at its drawings.
const std::string kBlankRows =
    "........\n........\n........\n........\n"
    "........\n........\n........\n........\n";

// A font text with every glyph blank except those given (code -> header tail and rows).
std::string font_text(const std::map<int, std::string>& drawn = {}) {
    std::string text = "; a test font\n";
    // All 224 codes are written because the builder refuses a text that lacks one.
    for (int code = 32; code < 256; ++code) {
        const auto found = drawn.find(code);
        text += "== " + std::to_string(code);
        // A replacement starts right behind the code number, so it must bring the rest of the
        // header line, the line end and all eight rows.
        text += found == drawn.end() ? "\n" + kBlankRows : found->second;
    }
    return text;
}

TEST(FontBuild, RowsBecomeBytesWithBitZeroTheLeftmostPixel) {
    // Code 65 ('A' in the header for the reader only): rows chosen so that each byte can be
    // worked out by hand from "bit k is the pixel k columns from the left".
    const std::string rows =
        " 'A'\n#.......\n.......#\n##......\n#.#.#.#.\n"
        "########\n........\n...#....\n.#####..\n";
    std::vector<std::uint8_t> font;
    std::string error;
    ASSERT_TRUE(build_font(font_text({{65, rows}}), "t.txt", &font, &error)) << error;
    ASSERT_EQ(font.size(), 2016u);
    const std::size_t record = (65 - 32) * 9;
    // The leading 0 is the spare byte. Then "#......." is 1, ".......#" is 128, "##......" is 1 +
    // 2 = 3, "#.#.#.#." is 1 + 4 + 16 + 64 = 0x55 and ".#####.." is 2 + 4 + 8 + 16 + 32 = 0x3E.
    const std::vector<std::uint8_t> expected = {0, 1, 128, 3, 0x55, 255, 0, 8, 0x3E};
    EXPECT_EQ(std::vector<std::uint8_t>(font.begin() + record, font.begin() + record + 9),
              expected);
    for (std::size_t i = 0; i < font.size(); ++i) {
        if (i < record || i >= record + 9) {
            ASSERT_EQ(font[i], 0) << "byte " << i;
        }
    }
}

TEST(FontBuild, LastGlyphFillsTheLastEightBytesAndTheSpareByteIsKept) {
    // A blank row is 9 characters with its line end, so dropping 9 leaves seven rows to follow the
    // drawn one.
    const std::string rows = " ' ' spare=200\n#.......\n" + kBlankRows.substr(9 * 1);
    std::vector<std::uint8_t> font;
    std::string error;
    ASSERT_TRUE(build_font(font_text({{255, rows}, {32, " spare=7\n" + kBlankRows}}), "t.txt",
                           &font, &error))
        << error;
    EXPECT_EQ(font[0], 7);
    // 2016 - 9 = 2007 = 223 * 9 is where the record of code 255 starts, and its first byte is the
    // spare one.
    EXPECT_EQ(font[2016 - 9], 200);
    EXPECT_EQ(font[2016 - 8], 1);
    const std::string dumped = dump_font(font.data());
    // The input header for code 32 had no quoted character; the dumper adds it.
    EXPECT_NE(dumped.find("== 32 ' ' spare=7\n"), std::string::npos);
    EXPECT_NE(dumped.find("spare=200\n#.......\n"), std::string::npos);
}

TEST(FontBuild, ToleratesCarriageReturnsAndTrailingBlanks) {
    // Only the header and the first row end in a carriage return, so the two kinds of line end are
    // mixed within one text.
    std::string text = font_text({{66, " 'B'  \r\n#.......\r\n" + kBlankRows.substr(9)}});
    std::vector<std::uint8_t> font;
    std::string error;
    ASSERT_TRUE(build_font(text, "t.txt", &font, &error)) << error;
    EXPECT_EQ(font[(66 - 32) * 9 + 1], 1);
}

struct BadFont {
    const char* name;
    std::string text;
    std::string message;  // expected in the error, after "bad.txt:"
};

// Test names and messages show the row by its name, the same in every build.
void PrintTo(const BadFont& row, std::ostream* out) {
    *out << row.name;
}

class FontRefusals : public ::testing::TestWithParam<BadFont> {};

TEST_P(FontRefusals, NameTheLineAndTheProblem) {
    // A marker value, so that a builder which cleared or filled the output before finding the
    // error would be noticed.
    std::vector<std::uint8_t> font = {42};
    std::string error;
    EXPECT_FALSE(build_font(GetParam().text, "bad.txt", &font, &error));
    EXPECT_NE(error.find("bad.txt:" + GetParam().message), std::string::npos) << error;
    EXPECT_EQ(font, std::vector<std::uint8_t>{42}) << "the output is untouched";
}

// The code must be between 32 and 255: for another one find() gives npos and erase() throws. The
// glyphs after the removed one move up nine lines.
std::string without_code(int code) {
    std::string text = font_text();
    const std::string header = "== " + std::to_string(code) + "\n";
    text.erase(text.find(header), header.size() + kBlankRows.size());
    return text;
}

// Line numbers: line 1 is the comment, code c's header is on line 2 + 9 * (c - 32).
INSTANTIATE_TEST_SUITE_P(
    Cases, FontRefusals,
    ::testing::Values(
        BadFont{"MissingCode", without_code(200), " code 200 is missing"},
        BadFont{"DuplicateCode", font_text() + "== 40\n" + kBlankRows,
                std::to_string(2 + 9 * 224) + ": code 40 is already drawn on line " +
                    std::to_string(2 + 9 * 8)},
        BadFont{"CodeBelowTheFont", "== 31\n" + kBlankRows, "1: code 31 has no glyph"},
        BadFont{"CodeAboveTheFont", "== 256\n" + kBlankRows, "1: code 256 has no glyph"},
        BadFont{"HeaderWithoutCode", "== A\n" + kBlankRows, "1: a glyph header is"},
        BadFont{"StrayLine", "hello\n", "1: expected a glyph header"},
        BadFont{"ForeignPixel", font_text({{33, "\n#..x....\n" + kBlankRows.substr(9)}}),
                std::to_string(2 + 9 + 1) + ": row 0 of code 33 is not 8 characters"},
        BadFont{"ShortRow",
                font_text({{33, "\n" + kBlankRows.substr(0, 18) + "#......\n" +
                                    kBlankRows.substr(27)}}),
                std::to_string(2 + 9 + 3) + ": row 2 of code 33"},
        BadFont{"TooFewRows", "== 32\n........\n........\n", "1: code 32 has 2 rows, not 8"},
        BadFont{"BadSpare", "== 32 ' ' spare=300\n" + kBlankRows, "1: spare= takes a number"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FontDump, AnyFontFileComesBackByteForByte) {
    std::vector<std::uint8_t> font(assets::kFontFileBytes);
    // 37 is odd, so 256 bytes in a row take all 256 values, and the 224 spare bytes all differ
    // from each other. Rows and spare bytes are thus both tried with widely varied patterns.
    for (std::size_t i = 0; i < font.size(); ++i) font[i] = static_cast<std::uint8_t>(i * 37 + 11);
    std::vector<std::uint8_t> rebuilt;
    std::string error;
    ASSERT_TRUE(build_font(dump_font(font.data()), "dump", &rebuilt, &error)) << error;
    EXPECT_EQ(rebuilt, font);
}

TEST(FontDump, ShowsEachCodeWithItsCharacter) {
    const std::vector<std::uint8_t> font(assets::kFontFileBytes, 0);
    const std::string text = dump_font(font.data());
    // The codes follow code page 437, and the dump writes the characters as UTF-8. The line ends
    // around each header make it match a whole line, which also shows that a spare byte of zero is
    // not mentioned. The quote character itself is not escaped.
    for (const char* header : {"\n== 65 'A'\n", "\n== 132 'ä'\n", "\n== 201 '╔'\n",
                               "\n== 127 '⌂'\n", "\n== 225 'ß'\n", "\n== 39 '''\n"}) {
        EXPECT_NE(text.find(header), std::string::npos) << header;
    }
}

TEST(ShippedFont, BuildsAndDumpsBackToItsSourceByteForByte) {
    const std::string source = tool_tests::read_file(TARVELIX_ASSET_SOURCES "/font.txt");
    ASSERT_FALSE(source.empty());
    std::vector<std::uint8_t> font;
    std::string error;
    ASSERT_TRUE(build_font(source, "font.txt", &font, &error)) << error;
    // This asks more than that the source builds: font.txt has to be laid out exactly as the
    // dumper writes it, so an edit with other spacing or comments fails here.
    EXPECT_EQ(dump_font(font.data()), source);
}

// The letters the game's players need are drawn, not left blank.
TEST(ShippedFont, DrawsPrintableAsciiTheNeededLettersBoxesAndBlocks) {
    std::vector<std::uint8_t> font;
    std::string error;
    ASSERT_TRUE(build_font(tool_tests::read_file(TARVELIX_ASSET_SOURCES "/font.txt"), "font.txt",
                           &font, &error));
    auto drawn = [&](int code) {
        int bits = 0;
        // Counts the rows that have any pixel. It starts at 1 to pass over the spare byte, which
        // must not make a blank glyph look drawn.
        for (int row = 1; row <= 8; ++row) bits += font[(code - 32) * 9 + row] != 0;
        return bits > 0;
    };
    std::vector<int> needed;
    for (int code = 33; code <= 126; ++code) needed.push_back(code);
    for (int code : {132, 148, 134, 142, 153, 143, 129, 154, 130, 138, 133, 135}) {
        needed.push_back(code);
    }
    // Shades, box lines and blocks in code page 437.
    for (int code = 176; code <= 223; ++code) needed.push_back(code);
    for (int code : needed) EXPECT_TRUE(drawn(code)) << "code " << code;
    EXPECT_FALSE(drawn(32));
    // Accented letters differ from their plain ones.
    const std::pair<int, int> accented[] = {{132, 'a'}, {148, 'o'}, {142, 'A'}, {153, 'O'},
                                            {130, 'e'}, {135, 'c'}, {154, 'U'}};
    // The ranges start at offset 1, so glyphs that differ in their spare byte alone would still
    // count as equal.
    for (auto [with, without] : accented) {
        EXPECT_NE(std::vector<std::uint8_t>(font.begin() + (with - 32) * 9 + 1,
                                            font.begin() + (with - 32) * 9 + 9),
                  std::vector<std::uint8_t>(font.begin() + (without - 32) * 9 + 1,
                                            font.begin() + (without - 32) * 9 + 9))
            << with;
    }
    // Capitals with diaereses are told apart from the small letters.
    EXPECT_NE(font[(142 - 32) * 9 + 2], font[(132 - 32) * 9 + 2]);
    // Offset 2 is the second row from the top, and the glyphs have to differ in that very row; a
    // difference further down does not count.
    EXPECT_NE(font[(153 - 32) * 9 + 2], font[(148 - 32) * 9 + 2]);
}

}  // namespace
