// The golden suite's comparisons: what they report and the pictures they leave to look at.
#include "file_comparison.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "support/file_bytes.h"

namespace {

using png_pictures::Picture;

// Checks the text and picture comparisons against fixed answers, including the wording of their
// reports. A table of text cases drives one parameterised test. The picture tests start from
// small_picture(), change a copy and pass the actual picture before the expected one. The file
// tests add a temporary folder, made before and removed after each test, in which pictures are
// written, compared and read back.
struct TextCase {
    const char* name;
    const char* actual;
    const char* expected;
    const char* message;  // the whole report; empty when the texts are equal
};

// GoogleTest finds this overload by the argument's type and uses it to show the parameter, so a
// failure names the case instead of dumping the struct's bytes.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

// A line that only one text has counts as differing, and the total is that of the longer text: "a"
// against "a, b, c" gives 2 of 3. The last case has equal lines but unequal bytes, so it needs a
// message of its own instead of a line number.
const TextCase kTextCases[] = {
    {"Equal", "a\nb\n", "a\nb\n", ""},
    {"OneLineChanged", "a\nB\nc\n", "a\nb\nc\n",
     "line 2 differs:\n  expected 'b'\n  actual   'B'\n  1 of 3 lines differ (expected 3 "
     "lines, actual 3)"},
    {"ActualCutShort", "a\n", "a\nb\nc\n",
     "line 2 differs:\n  expected 'b'\n  actual   (no such line)\n  2 of 3 lines differ "
     "(expected 3 lines, actual 1)"},
    {"LinesAdded", "a\nb\nc\n", "a\n",
     "line 2 differs:\n  expected (no such line)\n  actual   'b'\n  2 of 3 lines differ "
     "(expected 1 lines, actual 3)"},
    {"NewlineAtTheEnd", "a\nb", "a\nb\n", "the texts differ only in the newline at the end"},
};

class TextDifferences : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextDifferences, NameTheFirstDifferingLine) {
    EXPECT_EQ(golden::text_difference(GetParam().actual, GetParam().expected), GetParam().message);
}

// The case's name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, TextDifferences, ::testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A 4 x 3 picture of index 1 whose palette shows index i as (i, 2 i mod 256, 255 - i).
Picture small_picture() {
    Picture picture;
    picture.width = 4;
    picture.height = 3;
    picture.pixels.assign(12, 1);
    // 256 entries of three bytes each, red, green, blue: entry i starts at byte 3 * i.
    picture.palette.resize(768);
    for (int i = 0; i < 256; ++i) {
        picture.palette[3 * i] = static_cast<std::uint8_t>(i);
        // The cast keeps the low eight bits, so green wraps from index 128 on: index 200 gives 400
        // - 256 = 144, and its whole colour is (200, 144, 55).
        picture.palette[3 * i + 1] = static_cast<std::uint8_t>(2 * i);
        picture.palette[3 * i + 2] = static_cast<std::uint8_t>(255 - i);
    }
    return picture;
}

TEST(PictureDifferences, NameTheFirstPixelThePaletteOrTheSizes) {
    const Picture expected = small_picture();
    EXPECT_EQ(golden::picture_difference(expected, expected), "");

    Picture pixels = expected;
    // Pixels lie row by row, so the position is y * width + x: 2 * 4 + 1 = 9 is column 1 of row 2.
    pixels.pixels[2 * 4 + 1] = 7;  // (1, 2)
    // Comes later in the same row: it raises the count to 2 but must not replace the first
    // position in the report.
    pixels.pixels[2 * 4 + 3] = 9;
    EXPECT_EQ(golden::picture_difference(pixels, expected),
              "2 pixel(s) differ; the first at (1, 2): expected index 1, actual 7");

    Picture palette = expected;
    // Sets the green of entry 200 from 144 to 0. No pixel uses that index, yet the pictures must
    // count as different.
    palette.palette[3 * 200 + 1] = 0;
    EXPECT_EQ(golden::picture_difference(palette, expected),
              "palette entry 200 differs: expected (200, 144, 55), actual (200, 0, 55)");

    // With both kinds of difference the report must join the two parts with a semicolon, pixels
    // first.
    Picture both = pixels;
    both.palette = palette.palette;
    EXPECT_EQ(golden::picture_difference(both, expected),
              "2 pixel(s) differ; the first at (1, 2): expected index 1, actual 7; palette "
              "entry 200 differs: expected (200, 144, 55), actual (200, 0, 55)");

    Picture wider = expected;
    // 6 x 2 still makes 12 pixels, so the pixel data and palette stay equal and only the sizes can
    // tell the two apart.
    wider.width = 6;
    wider.height = 2;
    EXPECT_EQ(golden::picture_difference(wider, expected),
              "the sizes differ: expected 4 x 3, actual 6 x 2");
}

TEST(PictureDifferences, MarkDifferingPixelsRedOverADimExpectedPicture) {
    Picture expected = small_picture();
    expected.pixels[0] = 0;    // (0, 0, 255): brightness 29, grey 7
    expected.pixels[1] = 255;  // (255, 254, 0): brightness 225, grey 56
    // Copied after the two edits above, so pixels 0 and 1 agree in both pictures and show up as
    // greys.
    Picture actual = expected;
    actual.pixels[5] = 3;           // another index
    // Blue of entry 1 goes from 254 to 0 in the actual picture only. Pixels that hold index 1 in
    // both pictures must therefore be marked although their indices agree.
    actual.palette[3 * 1 + 2] = 0;  // index 1 shows another colour: all its pixels differ
    expected.pixels[6] = actual.pixels[6] = 2;  // same index and colour: not marked
    const Picture difference = golden::difference_picture(actual, expected);
    ASSERT_EQ(difference.width, 4);
    ASSERT_EQ(difference.height, 3);
    const std::uint8_t red = golden::kDifferingIndex;
    // Repeats the brightness formula in whole numbers: (598 + 2348 + 28842) / 1000 = 31, then 31 *
    // 64 / 256 = 7. The division by 1000 has to come first, since each step drops its remainder.
    const std::uint8_t grey_of_2 = (299 * 2 + 587 * 4 + 114 * 253) / 1000 * 64 / 256;
    const std::vector<std::uint8_t> marks = {7,         56,  red, red, red, red,
                                             grey_of_2, red, red, red, red, red};
    EXPECT_EQ(difference.pixels, marks);
    EXPECT_EQ(difference.palette[3 * red], 255);
    EXPECT_EQ(difference.palette[3 * red + 1], 0);
    EXPECT_EQ(difference.palette[3 * red + 2], 0);
    EXPECT_EQ(difference.palette[3 * 56], difference.palette[3 * 56 + 2]);  // a grey
    // The brightest colour, 255, scales to 255 * 64 / 256 = 63, so entry 63 is the lightest grey
    // an unmarked pixel can get.
    EXPECT_LT(difference.palette[3 * 63], 128);                             // and dim
}

TEST(PictureDifferences, OfDifferentSizesMarkWhatOnlyOneHolds) {
    const Picture expected = small_picture();
    Picture actual = expected;
    actual.width = 2;
    actual.height = 4;
    // Refilled to 2 * 4 = 8 pixels, because the pixel count has to follow the new size.
    actual.pixels.assign(8, 1);
    const Picture difference = golden::difference_picture(actual, expected);
    ASSERT_EQ(difference.width, 4);
    ASSERT_EQ(difference.height, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // The shared area is 2 x 3, so 6 of the 16 pixels stay unmarked. The two at x 2 and 3
            // in row 3 lie in neither picture and are expected in red as well.
            const bool in_both = x < 2 && y < 3;
            EXPECT_EQ(difference.pixels[y * 4 + x] == golden::kDifferingIndex, !in_both)
                << x << ", " << y;
        }
    }
}

class PictureFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the unique ending over the six X characters, so the name has to be a
        // writable array and not a pointer to a literal.
        char name[] = "/tmp/tarvelix-golden-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir_ = name;
    }
    void TearDown() override {
        // Taking an error code keeps a failed clean-up from throwing out of TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    void write(const std::string& name, const Picture& picture) {
        std::string error;
        // A failed ASSERT leaves only this helper; the calling test is marked as failed but runs
        // on.
        ASSERT_TRUE(png_pictures::write_png(path(name), picture, &error)) << error;
    }
    std::string dir_;
};

TEST_F(PictureFiles, ThatDifferLeaveTheActualTheExpectedAndTheDifferencePictures) {
    const Picture expected = small_picture();
    Picture actual = expected;
    actual.pixels[3] = 4;
    write("a.png", actual);
    write("e.png", expected);
    std::string message;
    EXPECT_FALSE(
        golden::compare_picture_files(path("a.png"), path("e.png"), dir_, "shot", &message));
    EXPECT_NE(message.find("1 pixel(s) differ; the first at (3, 0): expected index 1, actual 4"),
              std::string::npos)
        << message;
    for (const char* file : {"shot-actual.png", "shot-expected.png", "shot-difference.png"}) {
        EXPECT_NE(message.find(path(file)), std::string::npos) << message;
    }
    // The copies must equal their sources byte for byte, not merely show the same picture.
    EXPECT_EQ(test_files::read_file(path("shot-actual.png")), test_files::read_file(path("a.png")));
    EXPECT_EQ(test_files::read_file(path("shot-expected.png")),
              test_files::read_file(path("e.png")));
    Picture difference;
    std::string error;
    ASSERT_TRUE(png_pictures::read_png(path("shot-difference.png"), &difference, &error)) << error;
    // The picture read back from the file must match the one made in memory, which shows that the
    // indices and palette survive writing and reading.
    const Picture made = golden::difference_picture(actual, expected);
    EXPECT_EQ(difference.pixels, made.pixels);
    EXPECT_EQ(difference.palette, made.palette);
    EXPECT_EQ(difference.pixels[3], golden::kDifferingIndex);
}

TEST_F(PictureFiles, ThatShowTheSamePictureCompareEqualAndLeaveNothing) {
    write("a.png", small_picture());
    write("e.png", small_picture());
    std::string message;
    EXPECT_TRUE(golden::compare_picture_files(path("a.png"), path("e.png"), dir_, "shot", &message))
        << message;
    // The difference picture stands for the set of three here: a match must not leave it in the
    // folder.
    EXPECT_FALSE(std::filesystem::exists(path("shot-difference.png")));
}

TEST_F(PictureFiles, ThatCannotBeReadAreNamed) {
    write("a.png", small_picture());
    test_files::write_file(path("e.png"), std::string("not a picture"));
    std::string message;
    EXPECT_FALSE(
        golden::compare_picture_files(path("a.png"), path("e.png"), dir_, "shot", &message));
    EXPECT_NE(message.find(path("e.png")), std::string::npos) << message;
    // Here the first path is the missing one and the second is readable, so the message has to
    // name the file that failed, whichever side it is on.
    EXPECT_FALSE(
        golden::compare_picture_files(path("none.png"), path("a.png"), dir_, "shot", &message));
    EXPECT_NE(message.find(path("none.png")), std::string::npos) << message;
}

}  // namespace
