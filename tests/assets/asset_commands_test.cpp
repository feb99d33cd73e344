// The tarvelix-assets commands in process: a round trip through every converter, and
// every kind of bad input refused with a message naming the file, status 2 and the
// output files left as they were.
#include "assets/asset_commands.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "assets/font_source.h"
#include "assets/picture_files.h"
#include "files/png_pictures.h"
#include "support/scratch.h"

namespace {

using png_pictures::Picture;
using tool_tests::read_file;
using tool_tests::write_file;

// Runs the asset commands inside the test process and judges them by status, captured output and
// the files they leave. The round trips convert a file there and back and compare pixels, palettes
// or whole files. The refusals run as a table of parameters over a directory of prepared inputs,
// where the outputs already hold "old" and must still hold it afterwards. Helpers build PNG files
// that the library's own writer would not produce, some through libpng and some by patching bytes.
// The last tests cover output names, failed writes, outputs that coincide with other files, and
// the command line.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

Outcome run(const std::vector<std::string>& arguments) {
    std::ostringstream out, err;
    const int status = assets::run_asset_command(arguments, out, err);
    return {status, out.str(), err.str()};
}

// A picture whose pixel i is i mod 251 and whose palette entries are 6-bit values widened,
// as every palette of the library is.
Picture test_picture(int width, int height) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    // 251 does not divide the widths used, so neighbouring rows differ and a shifted row shows: at
    // width 320 the second row starts with 320 mod 251 = 69.
    for (int i = 0; i < width * height; ++i)
        picture.pixels.push_back(static_cast<std::uint8_t>(i % 251));
    std::vector<std::uint8_t> palette6(768);
    // The values stay within 0 to 63, and since 7 and 64 share no factor they run through all 64
    // before repeating: 0, 7, 14 and so on, with i = 10 giving 70 mod 64 = 6.
    for (int i = 0; i < 768; ++i) palette6[i] = static_cast<std::uint8_t>(i * 7 % 64);
    picture.palette = png_pictures::widen_palette(palette6.data());
    return picture;
}

// Uses EXPECT_TRUE because the ASSERT macros return without a value and so cannot stand in a
// function that returns one. After a failed read the caller goes on with whatever the picture
// holds.
Picture read_picture(const std::string& path) {
    Picture picture;
    std::string error;
    EXPECT_TRUE(png_pictures::read_png(path, &picture, &error)) << error;
    return picture;
}

// Adds the steps the tests share to the scratch directory, whose path() turns a plain name into a
// file inside it.
class AssetCommands : public tool_tests::ScratchTest {
  protected:
    // A failed ASSERT leaves only this helper, and the calling test carries on.
    void write_png(const std::string& name, const Picture& picture) {
        std::string error;
        ASSERT_TRUE(png_pictures::write_png(path(name), picture, &error)) << error;
    }
    // A successful command must also keep its error stream empty, so a mere warning fails the
    // test. The argument list must not be empty, as its first entry labels the message.
    void expect_done(const std::vector<std::string>& arguments) {
        const Outcome outcome = run(arguments);
        EXPECT_EQ(outcome.status, assets::kCommandDone) << arguments[0] << ": " << outcome.err;
        EXPECT_EQ(outcome.err, "");
    }
};

TEST_F(AssetCommands, FontTextComesBackFromTheFontFile) {
    const std::string source = read_file(TARVELIX_ASSET_SOURCES "/font.txt");
    write_file(path("font.txt"), source);
    expect_done({"font-build", path("font.txt"), path("font.dat")});
    EXPECT_EQ(read_file(path("font.dat")).size(), 2016u);
    expect_done({"font-dump", path("font.dat"), path("again.txt")});
    // The dump must match the source text byte for byte, so font.txt has to stay in exactly the
    // layout that font-dump writes.
    EXPECT_EQ(read_file(path("again.txt")), source);
}

TEST_F(AssetCommands, PaletteTextAndSwatchGiveBackThePalette) {
    write_file(path("p.txt"), read_file(TARVELIX_ASSET_SOURCES "/default-palette.txt"));
    expect_done({"pal-build", path("p.txt"), path("p.pal")});
    expect_done({"pal-dump", path("p.pal"), path("dump.txt")});
    // The dumped text is compared by building it again, not as text, so the source palette may be
    // laid out differently from a dump.
    expect_done({"pal-build", path("dump.txt"), path("again.pal")});
    EXPECT_EQ(read_file(path("again.pal")), read_file(path("p.pal")));
    // A swatch is a palettised PNG like any other: reading it back gives the palette.
    expect_done({"pal2png", path("p.pal"), path("swatch.png")});
    expect_done({"png2img", path("swatch.png"), path("swatch.img"), path("swatch.pal")});
    EXPECT_EQ(read_file(path("swatch.pal")), read_file(path("p.pal")));
    const Outcome check = run({"pal-check", path("p.pal")});
    EXPECT_EQ(check.status, assets::kCommandDone);
    EXPECT_NE(check.out.find("deuteranopia"), std::string::npos) << check.out;
}

TEST_F(AssetCommands, ImagesGoToPngAndBackUnchanged) {
    const Picture picture = test_picture(7, 5);
    write_png("in.png", picture);
    expect_done({"png2img", path("in.png"), path("in.img"), path("in.pal")});
    const std::string image = read_file(path("in.img"));
    ASSERT_EQ(image.size(), 4u + 35);
    // The header is the width and then the height, each as 16 bits with the low byte first: 7, 0,
    // 5, 0, followed by 7 * 5 = 35 pixels. The length 4 is passed because the literal contains
    // zero bytes, and without it the string would end after the 7.
    EXPECT_EQ(image.substr(0, 4), std::string("\7\0\5\0", 4));
    expect_done({"img2png", path("in.img"), path("in.pal"), path("out.png")});
    const Picture back = read_picture(path("out.png"));
    EXPECT_EQ(back.width, 7);
    EXPECT_EQ(back.pixels, picture.pixels);
    EXPECT_EQ(back.palette, picture.palette);
    // A second trip from the PNG just written shows that the files themselves repeat, not only the
    // decoded pixels.
    expect_done({"png2img", path("out.png"), path("again.img"), path("again.pal")});
    EXPECT_EQ(read_file(path("again.img")), image);
    EXPECT_EQ(read_file(path("again.pal")), read_file(path("in.pal")));
}

TEST_F(AssetCommands, CompressedScreensGoToPngAndBackUnchanged) {
    // The size has to be one that a compressed screen may have; the refusals below show 100 x 100
    // being turned down.
    const Picture picture = test_picture(320, 200);
    write_png("screen.png", picture);
    expect_done({"png2mca", path("screen.png"), path("screen.mca")});
    expect_done({"mca2png", path("screen.mca"), path("back.png")});
    const Picture back = read_picture(path("back.png"));
    EXPECT_EQ(back.pixels, picture.pixels);
    EXPECT_EQ(back.palette, picture.palette);
    // Compressing the decoded picture again must give the identical file, so the compressor's
    // output may depend only on pixels and palette.
    expect_done({"png2mca", path("back.png"), path("again.mca")});
    EXPECT_EQ(read_file(path("again.mca")), read_file(path("screen.mca")));
}

TEST_F(AssetCommands, LowerBitDepthPalettisedPngsAreRead) {
    // A 4-bit palettised PNG, as image editors save pictures of up to 16 colours.
    Picture picture = test_picture(5, 3);
    // Four bits hold 0 to 15, and the palette written below has just 16 entries.
    for (auto& p : picture.pixels) p = static_cast<std::uint8_t>(p % 16);
    std::FILE* file = std::fopen(path("four.png").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, 5, 3, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[16];
    for (int i = 0; i < 16; ++i) {
        colours[i] = {picture.palette[3 * i], picture.palette[3 * i + 1],
                      picture.palette[3 * i + 2]};
    }
    png_set_PLTE(png, info, colours, 16);
    png_write_info(png, info);
    // Lets libpng take one byte per pixel and pack the pixels itself. Without it each row would be
    // read as already packed, 5 pixels of 4 bits in 3 bytes, and the picture would come out wrong.
    png_set_packing(png);
    for (int y = 0; y < 3; ++y) png_write_row(png, picture.pixels.data() + 5 * y);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes what stdio still buffers, so it has to happen before the command opens the
    // file.
    std::fclose(file);
    expect_done({"png2img", path("four.png"), path("four.img"), path("four.pal")});
    const std::string image = read_file(path("four.img"));
    // Past the 4 header bytes the image must hold one byte per pixel again, 15 in all, with the
    // packing undone.
    EXPECT_EQ(image.substr(4), std::string(picture.pixels.begin(), picture.pixels.end()));
}

// A PNG written with libpng directly, in a colour type the tools do not take.
void write_rgb_png(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, 2, 1, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Two pixels of three bytes each, red and then green, matching the 2 x 1 size in the header.
    png_byte row[6] = {255, 0, 0, 0, 255, 0};
    png_write_row(png, row);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// The CRC-32 that PNG chunks carry, worked out bit by bit without a table: it starts from all
// ones, takes the low bit first and is inverted at the end.
std::uint32_t crc32_of(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        // 0u - (crc & 1u) is all ones when the low bit is set and 0 otherwise, so the polynomial
        // is mixed in only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The PNG at path rewritten to claim width x height in its header, with a valid CRC.
void make_png_claim(const std::string& path, std::uint32_t width, std::uint32_t height) {
    std::string bytes = read_file(path);
    // PNG stores its numbers with the high byte first, so i = 0 takes the top 8 bits with a shift
    // of 24.
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (24 - 8 * i) & 0xFF);
    };
    // The signature takes 8 bytes, the chunk's length 4 and its type 4, which puts the width at 16
    // and the height at 20.
    put32(16, width);
    put32(20, height);
    // The CRC covers the type and the 13 data bytes, 17 bytes from offset 12, and is stored right
    // behind them at 12 + 17 = 29. It must be worked out after both sizes are in place, or the
    // file would count as damaged and the claim itself would go untested.
    put32(29, crc32_of(bytes.substr(12, 17)));
    write_file(path, bytes);
}

// A tEXt chunk of text_bytes bytes inserted after the IHDR chunk of the PNG at path: bytes
// of the file that are no pixel data.
void add_text_chunk(const std::string& path, std::size_t text_bytes) {
    std::string bytes = read_file(path);
    std::string chunk(4, '\0');
    // The length counts the chunk's data alone, without type and CRC.
    for (int i = 0; i < 4; ++i) chunk[i] = static_cast<char>(text_bytes >> (24 - 8 * i) & 0xFF);
    chunk += "tEXtComment";
    chunk += '\0';
    // "Comment" and its zero byte already make up 8 of the text_bytes, so text_bytes must be at
    // least 8, or the subtraction would wrap to a huge size.
    chunk += std::string(text_bytes - 8, 'x');
    // Starts at the type, since a chunk's CRC leaves out the 4 length bytes.
    const std::uint32_t crc = crc32_of(chunk.substr(4));
    for (int i = 0; i < 4; ++i) chunk += static_cast<char>(crc >> (24 - 8 * i) & 0xFF);
    constexpr std::size_t kAfterHeader = 8 + 25;  // the signature and the IHDR chunk
    bytes.insert(kAfterHeader, chunk);
    write_file(path, bytes);
}

// One refusal to test. The name also becomes the test's name, so it must be unique and made of
// letters and digits. The problem is searched for within the message, so it may stop early, as
// "short.dat: truncated: 2015" does.
struct BadInput {
    const char* name;
    std::vector<std::string> command;  // the command and its files, outputs named out*
    std::string problem;               // expected after "tarvelix-assets: <dir>/"
};

// Test names and messages show the row by its name, the same in every build.
void PrintTo(const BadInput& row, std::ostream* out) {
    *out << row.name;
}

class AssetRefusals : public AssetCommands, public ::testing::WithParamInterface<BadInput> {
  protected:
    void SetUp() override {
        // The base class must set up first, because path() and the writes below rely on its
        // scratch directory.
        AssetCommands::SetUp();
        write_file(path("font.dat"), std::string(2016, '\0'));
        // One byte less and one byte more than a font's 2016, so both sides of the size check are
        // tried.
        write_file(path("short.dat"), std::string(2015, '\0'));
        write_file(path("long.dat"), std::string(2017, '\0'));
        write_file(path("stray.txt"), std::string("; a font\nhello\n"));
        // 0x3F is 63, the highest value of a 6-bit colour, so this palette sits just inside the
        // range; the 0xFF bytes of foreign.pal lie outside it.
        write_file(path("good.pal"), std::string(768, '\x3F'));
        write_file(path("short.pal"), std::string(100, '\0'));
        write_file(path("foreign.pal"), std::string(768, '\xFF'));
        write_file(path("good.img"), std::string("\2\0\2\0abcd", 8));
        write_file(path("short.img"), std::string("\2\0\2\0abc", 7));
        write_file(path("empty.img"), std::string("\0\0\5\0", 4));
        write_file(path("text.png"), std::string("this is not a picture\n"));
        write_png("small.png", test_picture(100, 100));
        // 60 bytes keep the signature and the whole header chunk, which end at byte 33, so the
        // file is still recognised as a PNG and fails as a damaged one.
        write_file(path("cut.png"), read_file(path("small.png")).substr(0, 60));
        write_rgb_png(path("rgb.png"));
        // 65536 is one more than the 16-bit width of an image can express.
        write_png("wide.png", test_picture(65536, 1));
        write_png("lying.png", test_picture(1, 1));
        // 60000 is below the 65535 limit, so the refusal has to come from comparing the claim with
        // the file's contents, not from the size limit.
        make_png_claim(path("lying.png"), 60000, 60000);
        // A claim that a large text chunk would cover, were the whole file counted.
        write_png("lying-text.png", test_picture(1, 1));
        make_png_claim(path("lying-text.png"), 30000, 30000);
        // Deflate expands at most about 1032 to 1, so 1 MiB of pixel data could hold some 1080
        // million pixels, more than the 900 million claimed. Only counting the pixel data alone
        // exposes the claim.
        add_text_chunk(path("lying-text.png"), 1 << 20);
        // Opening a FIFO for reading normally waits for a writer, so a command that did not look
        // at the file's kind first would hang the test.
        ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
        ASSERT_EQ(mkdir(path("adir").c_str(), 0700), 0);
        write_file(path("short.mca"), std::string(10, '\0'));
        // 'A' is 0x41, so a 16-bit size made of two of them reads 0x4141 = 16705, the number the
        // expected message quotes.
        write_file(path("foreign.mca"), std::string(772, 'A'));
        for (const char* out : {"out", "out2"}) write_file(path(out), std::string("old"));
    }
};

TEST_P(AssetRefusals, SayWhatIsWrongAndLeaveTheOutputsAlone) {
    std::vector<std::string> arguments = {GetParam().command[0]};
    // The command's name stays as it is, and every later entry becomes a path in the scratch
    // directory, so a row cannot contain options.
    for (std::size_t i = 1; i < GetParam().command.size(); ++i) {
        arguments.push_back(path(GetParam().command[i]));
    }
    // Listing the directory before and after the run also catches a temporary file left behind,
    // which the checks of the two outputs would miss.
    const auto before = tool_tests::directory_entries(directory());
    const Outcome outcome = run(arguments);
    EXPECT_EQ(outcome.status, assets::kCommandFailed);
    EXPECT_NE(outcome.err.find("tarvelix-assets: " + directory() + "/" + GetParam().problem),
              std::string::npos)
        << outcome.err;
    EXPECT_EQ(read_file(path("out")), "old");
    EXPECT_EQ(read_file(path("out2")), "old");
    EXPECT_EQ(tool_tests::directory_entries(directory()), before) << "no file left behind";
}

// Each row becomes a test named by the function at the end. In the rows with adir one output is a
// directory and the other an ordinary file that must still hold "old", so a command with two
// outputs may not replace the first before it knows that the second can be written.
INSTANTIATE_TEST_SUITE_P(
    Cases, AssetRefusals,
    ::testing::Values(
        BadInput{"MissingFont", {"font-dump", "none.dat", "out"}, "none.dat: No such file"},
        BadInput{"ShortFont", {"font-dump", "short.dat", "out"}, "short.dat: truncated: 2015"},
        BadInput{"LongFont", {"font-dump", "long.dat", "out"}, "long.dat: too long: 2017"},
        BadInput{"FontTextStrayLine",
                 {"font-build", "stray.txt", "out"},
                 "stray.txt:2: expected a glyph header"},
        BadInput{"FontFromADirectory", {"font-build", ".", "out"}, ".: not an ordinary file"},
        BadInput{
            "ShortPalette", {"pal-dump", "short.pal", "out"}, "short.pal: truncated: 100 bytes"},
        BadInput{"ForeignPalette",
                 {"pal2png", "foreign.pal", "out"},
                 "foreign.pal: not a palette: byte 0 is 255"},
        BadInput{"PaletteToCheckMissing", {"pal-check", "none.pal"}, "none.pal: No such file"},
        BadInput{"TruncatedImage",
                 {"img2png", "short.img", "good.pal", "out"},
                 "short.img: truncated: the header says 2 x 2 = 4 pixels, the file holds 3"},
        BadInput{"EmptyImage",
                 {"img2png", "empty.img", "good.pal", "out"},
                 "empty.img: an empty image (0 x 5)"},
        BadInput{"ImageWithShortPalette",
                 {"img2png", "good.img", "short.pal", "out"},
                 "short.pal: truncated"},
        BadInput{"ImageWithoutPalette",
                 {"img2png", "good.img", "none.pal", "out"},
                 "none.pal: No such file"},
        BadInput{"NotAPng", {"png2img", "text.png", "out", "out2"}, "text.png: not a PNG file"},
        BadInput{"CutPng", {"png2img", "cut.png", "out", "out2"}, "cut.png: damaged PNG"},
        BadInput{"RgbPng", {"png2img", "rgb.png", "out", "out2"}, "rgb.png: not a palettised PNG"},
        BadInput{"TooWidePng",
                 {"png2img", "wide.png", "out", "out2"},
                 "wide.png: 65536 x 1 pixels, an image holds at most 65535 x 65535"},
        BadInput{"PngClaimingTooMuch",
                 {"png2img", "lying.png", "out", "out2"},
                 "lying.png: claims 60000 x 60000 pixels, more than its"},
        BadInput{"PngClaimingTooMuchBesideText",
                 {"png2img", "lying-text.png", "out", "out2"},
                 "lying-text.png: claims 30000 x 30000 pixels, more than its"},
        BadInput{"PngFromAFifo", {"png2img", "fifo", "out", "out2"}, "fifo: not an ordinary file"},
        BadInput{"FontFromAFifo", {"font-build", "fifo", "out"}, "fifo: not an ordinary file"},
        BadInput{"PaletteFromAFifo", {"pal-dump", "fifo", "out"}, "fifo: not an ordinary file"},
        BadInput{"PaletteOutputIsADirectory",
                 {"png2img", "small.png", "out", "adir"},
                 "adir: is a directory, not replaced"},
        BadInput{"ImageOutputIsADirectory",
                 {"png2img", "small.png", "adir", "out2"},
                 "adir: is a directory, not replaced"},
        BadInput{"ShortScreen", {"mca2png", "short.mca", "out"}, "short.mca: truncated: 10 bytes"},
        BadInput{"ForeignScreen",
                 {"mca2png", "foreign.mca", "out"},
                 "foreign.mca: not a compressed screen: its size 16705 x 16705"},
        BadInput{"ScreenOfNoModesSize",
                 {"png2mca", "small.png", "out"},
                 "small.png: 100 x 100 pixels, a compressed screen is 640 x 400, 640 x 480, "
                 "800 x 600, 1024 x 768 or 320 x 200"},
        BadInput{"MissingPaletteText", {"pal-build", "none.txt", "out"}, "none.txt: No such file"}),
    [](const auto& info) { return std::string(info.param.name); });

// Output names of 249 to 255 bytes are legal and written, two at a time too.
TEST_F(AssetCommands, WritesOutputsWithTheLongestLegalNames) {
    write_png("in.png", test_picture(7, 5));
    // 255 bytes is the usual limit for one file name, so a temporary file named by lengthening the
    // output's name would not fit.
    const std::string image = path(std::string(255, 'i')), palette = path(std::string(249, 'p'));
    expect_done({"png2img", path("in.png"), image, palette});
    EXPECT_EQ(read_file(image).size(), 4u + 35);
    EXPECT_EQ(read_file(palette).size(), 768u);
    expect_done({"img2png", image, palette, path(std::string(252, 'o'))});
    EXPECT_EQ(read_picture(path(std::string(252, 'o'))).width, 7);
}

TEST_F(AssetCommands, AFailedWriteLeavesNoFileBehind) {
    write_file(path("font.txt"), read_file(TARVELIX_ASSET_SOURCES "/font.txt"));
    // The directory "no" does not exist, so the input is read without trouble and the failure
    // comes from creating the output.
    const Outcome outcome = run({"font-build", path("font.txt"), path("no/font.dat")});
    EXPECT_EQ(outcome.status, assets::kCommandFailed);
    EXPECT_NE(outcome.err.find(path("no/font.dat") + ": cannot create"), std::string::npos)
        << outcome.err;
    EXPECT_EQ(tool_tests::directory_entries(directory()), std::vector<std::string>{"font.txt"});
}

// Before, each of these replaced its input (or one output the other) and exited 0.
TEST_F(AssetCommands, AnOutputThatIsAnInputOrAnotherOutputIsRefused) {
    write_png("same.png", test_picture(3, 2));
    const std::string picture = read_file(path("same.png"));
    write_file(path("p.txt"), std::string("; a palette\n"));
    write_file(path("good.pal"), std::string(768, '\x3F'));
    write_file(path("good.img"), std::string("\2\0\2\0abcd", 8));
    // A hard link is the same file under an unrelated name, so comparing the names, even cleaned
    // up, would not reveal it.
    ASSERT_EQ(link(path("p.txt").c_str(), path("hard.txt").c_str()), 0);
    // In the last row new.img does not exist yet, so the two outputs must be recognised as one
    // without a file to look at.
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"png2img", "same.png", "same.png", "same.pal"},
         "the IMG file same.png is the same file as the PNG file same.png, which it would "
         "overwrite"},
        {{"pal-build", "p.txt", "p.txt"},
         "the PAL file p.txt is the same file as the TXT file p.txt, which it would overwrite"},
        {{"pal-build", "p.txt", "./hard.txt"},
         "the PAL file ./hard.txt is the same file as the TXT file p.txt, which it would "
         "overwrite"},
        {{"img2png", "good.img", "good.pal", "good.pal"},
         "the PNG file good.pal is the same file as the PAL file good.pal, which it would "
         "overwrite"},
        {{"png2img", "same.png", "new.img", "./new.img"},
         "the PAL file ./new.img is the same file as the IMG file new.img"},
    };
    // Relative names, as the messages quote them.
    const std::string started_in = std::filesystem::current_path();
    // The working directory belongs to the whole process, so it is put back after the loop. The
    // loop uses EXPECT and not ASSERT, which would return early and leave later tests in the
    // scratch directory.
    std::filesystem::current_path(directory());
    for (const auto& c : cases) {
        const auto before = tool_tests::directory_entries(directory());
        const Outcome outcome = run(c.arguments);
        EXPECT_EQ(outcome.status, assets::kCommandFailed) << c.arguments[0];
        // The whole error text is compared, so a second message or different wording fails too.
        EXPECT_EQ(outcome.err, "tarvelix-assets: " + c.message + "\n");
        EXPECT_EQ(tool_tests::directory_entries(directory()), before);
    }
    std::filesystem::current_path(started_in);
    EXPECT_EQ(read_file(path("same.png")), picture);
    EXPECT_EQ(read_file(path("p.txt")), "; a palette\n");
    EXPECT_EQ(read_file(path("good.pal")), std::string(768, '\x3F'));
}

// Needs no scratch files. Help wins even behind an operand and goes to the output stream with
// success, while the usage shown for an empty command line is an error. After "--" a name with a
// leading dash is an operand, so "-none.txt" fails as a missing file and not as an option. A
// control character in an unknown command is shown as the text \x1b and not sent to the terminal.
TEST(AssetCommandLine, RefusesUnknownCommandsAndWrongOperandCounts) {
    const struct {
        std::vector<std::string> arguments;
        int status;
        const char* in_err;
        const char* in_out;
    } cases[] = {
        {{}, assets::kCommandFailed, "Usage: tarvelix-assets", ""},
        {{"help"}, assets::kCommandDone, "", "img2png IMG PAL PNG"},
        {{"--help"}, assets::kCommandDone, "", "png2mca PNG MCA"},
        {{"-h"}, assets::kCommandDone, "", "png2mca PNG MCA"},
        {{"pal-build", "a.txt", "--help"}, assets::kCommandDone, "", "png2mca PNG MCA"},
        {{"pal-build", "-x.txt", "b"}, assets::kCommandFailed, "unknown option '-x.txt'", ""},
        {{"pal-build", "--", "-none.txt", "b"}, assets::kCommandFailed, "-none.txt: No such", ""},
        {{"\x1b[2J"}, assets::kCommandFailed, "unknown command \"\\x1b[2J\"", ""},
        {{"shrink", "a"}, assets::kCommandFailed, "unknown command \"shrink\"", ""},
        {{"font-build", "a"}, assets::kCommandFailed, "font-build takes TXT DAT", ""},
        {{"img2png", "a", "b", "c", "d"}, assets::kCommandFailed, "img2png takes IMG PAL PNG", ""},
    };
    for (const auto& c : cases) {
        const Outcome outcome = run(c.arguments);
        EXPECT_EQ(outcome.status, c.status) << outcome.err;
        EXPECT_NE(outcome.err.find(c.in_err), std::string::npos) << outcome.err;
        EXPECT_NE(outcome.out.find(c.in_out), std::string::npos) << outcome.out;
    }
}

}  // namespace
