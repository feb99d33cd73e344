// Image files and compressed screens decoded with their checks, the run-length coder
// against the library's own save and load, and the palette swatch.
#include "assets/picture_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/headless_fixture.h"
#include "support/scratch.h"
#include "tarvelix/tarvelix.h"

using namespace tarvelix;

namespace {

using png_pictures::Picture;

// The pixel count is separate from the header's sides, so a caller can build files that are too
// short or too long for their size. Pixel i holds i + 1 cut to a byte: the first is 1, and the
// 256th wraps to 0.
std::vector<std::uint8_t> image_bytes(int width, int height, std::size_t pixels) {
    std::vector<std::uint8_t> bytes = {
        static_cast<std::uint8_t>(width & 0xFF), static_cast<std::uint8_t>(width >> 8),
        static_cast<std::uint8_t>(height & 0xFF), static_cast<std::uint8_t>(height >> 8)};
    for (std::size_t i = 0; i < pixels; ++i) bytes.push_back(static_cast<std::uint8_t>(i + 1));
    return bytes;
}

// Nine bytes follow a 3 x 2 header, so the decoder must take six and drop 7, 8 and 9. Encoding the
// picture again gives a file of exactly six pixels, which shows that the surplus was not kept.
TEST(ImageFile, DecodesTheHeaderAndThePixelsAndIgnoresWhatFollows) {
    Picture picture;
    std::string problem;
    ASSERT_TRUE(assets::decode_image_file(image_bytes(3, 2, 9), &picture, &problem)) << problem;
    EXPECT_EQ(picture.width, 3);
    EXPECT_EQ(picture.height, 2);
    EXPECT_EQ(picture.pixels, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(assets::encode_image_file(picture), image_bytes(3, 2, 6));
    // 16-bit little-endian sides: 258 x 1 needs both header bytes.
    ASSERT_TRUE(assets::decode_image_file(image_bytes(258, 1, 258), &picture, &problem));
    // 258 is 0x0102, stored as the bytes 2 and 1. A decoder that used the low byte alone would
    // report a width of 2.
    EXPECT_EQ(picture.width, 258);
}

// Each row holds a part of the expected message, looked up as a substring. The 65535 x 65535 row
// claims 4294836225 pixels, more than a signed 32-bit int can hold, so the product has to be
// formed in a wider or unsigned type for the message to be right.
TEST(ImageFile, RefusesShortEmptyAndTruncatedFiles) {
    const struct {
        std::vector<std::uint8_t> bytes;
        const char* problem;
    } cases[] = {
        {{}, "truncated: 0 bytes"},
        {{5, 0, 1}, "truncated: 3 bytes"},
        {image_bytes(0, 7, 0), "an empty image (0 x 7)"},
        {image_bytes(7, 0, 0), "an empty image (7 x 0)"},
        {image_bytes(4, 4, 15), "the header says 4 x 4 = 16 pixels, the file holds 15"},
        {image_bytes(65535, 65535, 10), "65535 x 65535 = 4294836225 pixels"},
    };
    for (const auto& c : cases) {
        Picture picture;
        std::string problem;
        EXPECT_FALSE(assets::decode_image_file(c.bytes, &picture, &problem)) << c.problem;
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
}

// A palette whose entry i is (i mod 64, i / 4, 63 - i mod 64).
std::vector<std::uint8_t> test_palette() {
    // All components stay within 0 to 63, since 255 / 4 is 63, so the palette passes the decoder's
    // range check.
    std::vector<std::uint8_t> palette(768);
    for (int i = 0; i < 256; ++i) {
        palette[3 * i] = static_cast<std::uint8_t>(i % 64);
        palette[3 * i + 1] = static_cast<std::uint8_t>(i / 4);
        palette[3 * i + 2] = static_cast<std::uint8_t>(63 - i % 64);
    }
    return palette;
}

// The picture's own palette is not filled in, because encode_screen_file takes the palette as a
// separate argument.
Picture screen(int width, int height, std::uint8_t colour = 0) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.assign(static_cast<std::size_t>(width) * height, colour);
    return picture;
}

// The (colour, count) pairs behind the 772-byte head.
std::vector<std::pair<int, int>> runs_of(const std::vector<std::uint8_t>& file) {
    std::vector<std::pair<int, int>> runs;
    // The 772 bytes skipped are 4 of size and 768 of palette. Testing i + 1 keeps a lone last byte
    // from being read as a pair.
    for (std::size_t i = 772; i + 1 < file.size(); i += 2) runs.push_back({file[i], file[i + 1]});
    return runs;
}

TEST(ScreenFile, OneColourIsStoredInRunsOf255AndTheRest) {
    const auto palette = test_palette();
    const auto file = assets::encode_screen_file(screen(320, 200, 9), palette.data());
    // 320 x 200 is 64000 pixels, which is 250 runs of 255 and one of 250: 251 pairs of two bytes
    // each.
    ASSERT_EQ(file.size(), 772u + 2 * 251);
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.begin() + 4),
              (std::vector<std::uint8_t>{0x40, 0x01, 200, 0}));
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 4, file.begin() + 772), palette);
    const auto runs = runs_of(file);
    for (int i = 0; i < 250; ++i) ASSERT_EQ(runs[i], std::make_pair(9, 255)) << i;
    EXPECT_EQ(runs[250], std::make_pair(9, 250));
}

TEST(ScreenFile, RunsCrossRowEndsAndSplitAt255) {
    Picture picture = screen(320, 200, 0);
    // The last three pixels of row 0 and the first two of row 1 in colour 4, then 600
    // pixels of colour 6, then a pixel of 7.
    for (int i = 317; i < 322; ++i) picture.pixels[i] = 4;
    for (int i = 322; i < 922; ++i) picture.pixels[i] = 6;
    picture.pixels[922] = 7;
    // The 317 leading zeros split into 255 + 62, the five pixels of colour 4 stay one run across
    // the row end at 320, and 600 splits into 255 + 255 + 90. The background after pixel 922 then
    // starts again with a full run.
    const auto runs = runs_of(assets::encode_screen_file(picture, test_palette().data()));
    const std::vector<std::pair<int, int>> start = {{0, 255}, {0, 62}, {4, 5}, {6, 255},
                                                    {6, 255}, {6, 90}, {7, 1}, {0, 255}};
    const std::vector<std::pair<int, int>> first_runs(runs.begin(), runs.begin() + 8);
    EXPECT_EQ(first_runs, start);
}

TEST(ScreenFile, DecodesWhatItEncodesAndCutsARunAtTheLastPixel) {
    Picture picture = screen(640, 400);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        // Bands of 300 pixels in the colours 0, 30, up to 180. Each band needs two runs, 255 + 45,
        // and the bands do not line up with the rows of 640.
        picture.pixels[i] = static_cast<std::uint8_t>(i / 300 % 7 * 30);
    }
    const auto palette = test_palette();
    auto file = assets::encode_screen_file(picture, palette.data());
    Picture decoded;
    std::string problem;
    ASSERT_TRUE(assets::decode_screen_file(file, &decoded, &problem)) << problem;
    EXPECT_EQ(decoded.pixels, picture.pixels);
    EXPECT_EQ(decoded.palette, png_pictures::widen_palette(palette.data()));
    // Runs of count 0 store nothing; a last run that reaches past the picture is cut;
    // bytes after it are ignored.
    file.insert(file.begin() + 772, {33, 0});
    // The last byte is the count of the final run. 256000 pixels leave 100 for the last band, so
    // 255 reaches 155 pixels past the end. This has to come before the extra bytes are appended,
    // or it would change one of those instead.
    file[file.size() - 1] = 255;
    file.insert(file.end(), {1, 2, 3});
    ASSERT_TRUE(assets::decode_screen_file(file, &decoded, &problem)) << problem;
    EXPECT_EQ(decoded.pixels, picture.pixels);
}

TEST(ScreenFile, RefusesForeignAndTruncatedFiles) {
    const auto palette = test_palette();
    // 480000 pixels are 1882 runs of 255, covering 479910, and a last run of 90. Cutting two bytes
    // removes that last run; cutting one leaves a colour without a count, which covers nothing, so
    // both rows expect the same total.
    const auto good = assets::encode_screen_file(screen(800, 600, 3), palette.data());
    auto damaged_palette = good;
    // The offset skips the four size bytes, as the message counts from the start of the palette.
    // 64 is the first value above the 6-bit range.
    damaged_palette[4 + 100] = 64;
    auto wrong_size = good;
    wrong_size[0] = 0x21;  // 801 x 600
    const struct {
        std::vector<std::uint8_t> bytes;
        const char* problem;
    } cases[] = {
        {std::vector<std::uint8_t>(good.begin(), good.begin() + 771), "truncated: 771 bytes"},
        {wrong_size, "its size 801 x 600 is none of 640 x 400, 640 x 480"},
        {damaged_palette, "its palette is damaged (not a palette: byte 100 is 64"},
        {std::vector<std::uint8_t>(good.begin(), good.end() - 2),
         "runs cover 479910 of the 480000 pixels of 800 x 600"},
        {std::vector<std::uint8_t>(good.begin(), good.end() - 1),
         "runs cover 479910 of the 480000"},
    };
    for (const auto& c : cases) {
        Picture picture;
        std::string problem;
        EXPECT_FALSE(assets::decode_screen_file(c.bytes, &picture, &problem)) << c.problem;
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
}

// The tool's coder and the library's save and load agree on the format both ways.
class ScreenFileAndLibrary : public HeadlessTest {
  protected:
    // Runs even when a failed ASSERT ends the test early, so the file does not stay in the working
    // directory.
    void TearDown() override { std::remove(kName); }
    static constexpr const char* kName = "screen-file-test.mca";
};

TEST_F(ScreenFileAndLibrary, AgreeOnTheFormatBothWays) {
    ASSERT_EQ(init(4), 0);
    for (int i = 0; i < Vesa.bufsize; ++i) {
        // Mixes long runs with changing pixels: 400 of colour 5, stored as 255 + 145, then 600
        // whose neighbours differ.
        Vesa.buffert[i] = static_cast<std::uint8_t>(i % 1000 < 400 ? 5 : i % 256);
    }
    save_mca_lfb(kName);
    const std::string saved = tool_tests::read_file(kName);
    Picture decoded;
    std::string problem;
    ASSERT_TRUE(assets::decode_screen_file({saved.begin(), saved.end()}, &decoded, &problem))
        << problem;
    EXPECT_EQ(decoded.pixels, std::vector<std::uint8_t>(Vesa.buffert, Vesa.buffert + Vesa.bufsize));
    // The same pixels could be split into runs in other ways, so equal bytes show that both coders
    // split them alike.
    EXPECT_EQ(assets::encode_screen_file(decoded, Vesa.rgb),
              std::vector<std::uint8_t>(saved.begin(), saved.end()));

    Picture other = screen(320, 200, 0);
    for (std::size_t i = 0; i < other.pixels.size(); ++i)
        other.pixels[i] = static_cast<std::uint8_t>(i / 77);
    const auto palette = test_palette();
    tool_tests::write_file(kName, assets::encode_screen_file(other, palette.data()));
    load_mca_lfb(kName);
    // Comparing vectors compares their lengths too, so Vesa.bufsize must be 64000 after the load.
    EXPECT_EQ(std::vector<std::uint8_t>(Vesa.buffert, Vesa.buffert + Vesa.bufsize), other.pixels);
    EXPECT_EQ(std::vector<std::uint8_t>(Vesa.rgb, Vesa.rgb + 768), palette);
}

TEST(Swatch, ShowsEachEntryAsASixteenPixelSquare) {
    const auto palette = test_palette();
    const Picture swatch = assets::palette_swatch(palette.data());
    ASSERT_EQ(swatch.width, 256);
    ASSERT_EQ(swatch.height, 256);
    const struct {
        int x, y, entry;
    } spots[] = {{0, 0, 0}, {15, 15, 0}, {16, 0, 1}, {0, 16, 16}, {255, 255, 255}, {100, 40, 38}};
    // Sixteen squares to a row make the entry y / 16 * 16 + x / 16: the spot 100,40 lies in row 2,
    // column 6, which is entry 38.
    for (const auto& s : spots) {
        EXPECT_EQ(swatch.pixels[s.y * 256 + s.x], s.entry) << s.x << "," << s.y;
    }
    // 6-bit components widened so that 63 becomes 255.
    EXPECT_EQ(swatch.palette[3 * 63], 255);
    EXPECT_EQ(swatch.palette[3 * 63 + 2], 0);
    // Entry 1 has blue 62, which widens to 251; multiplying by four alone would give 248.
    EXPECT_EQ(swatch.palette[3 * 1 + 2], 62 * 4 + 3);
}

TEST(NarrowPalette, RoundsEightBitComponentsToSixBits) {
    std::vector<std::uint8_t> palette8(768, 0);
    // The inputs sit around rounding steps. 3 goes up to 1 and 252 down to 62, where dropping the
    // two low bits would give 0 and 63.
    const std::uint8_t in[] = {0, 2, 3, 4, 128, 251, 252, 255};
    const std::uint8_t out[] = {0, 0, 1, 1, 32, 62, 62, 63};
    for (int i = 0; i < 8; ++i) palette8[i] = in[i];
    const auto palette6 = assets::narrow_palette(palette8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(palette6[i], out[i]) << int{in[i]};
    // Widening and then narrowing must return each of the 64 values, or a palette would change on
    // its way through 8-bit components.
    for (int v = 0; v < 64; ++v) {
        EXPECT_EQ(png_pictures::narrow_component(png_pictures::widen_component(v)), v);
    }
}

}  // namespace
