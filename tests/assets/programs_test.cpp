// The tools and the game run as programs: exit statuses and messages of the tools, the
// shipped data files loading in the game with no error, the title screen at 640 x 480
// and 1024 x 768, and the gallery.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "files/png_pictures.h"
#include "support/scratch.h"

namespace {

using tool_tests::read_file;
using tool_tests::run_program;

class Programs : public tool_tests::ScratchTest {};

// The largest resident memory of the program run with arguments in directory, in bytes;
// -1 when it fails.
long long peak_memory(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& directory) {
    const pid_t child = fork();
    if (child == 0) {
        const int nothing = open("/dev/null", O_RDWR);
        dup2(nothing, 0);
        dup2(nothing, 1);
        if (chdir(directory.c_str()) != 0) _exit(127);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return static_cast<long long>(usage.ru_maxrss) * 1024;
}

// A side x side PNG of varied pixels at path. Its pixels are released on return, so that a
// child forked afterwards does not start with them resident.
void write_test_png(const std::string& path, int side) {
    png_pictures::Picture picture;
    picture.width = picture.height = side;
    picture.pixels.resize(static_cast<std::size_t>(side) * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            picture.pixels[static_cast<std::size_t>(y) * side + x] =
                static_cast<std::uint8_t>(x * 7 + y * 3 + x / 61);
    picture.palette.assign(768, 0);
    std::string error;
    ASSERT_TRUE(png_pictures::write_png(path, picture, &error)) << error;
}

// png2img and img2png hold a picture's pixels once: a 64 MiB picture takes less than
// one and a half times that beyond what a one-pixel picture takes (before, png2img held
// the pixels and the image file's copy of them, img2png the file and the pixels).
TEST_F(Programs, LargePicturesAreHeldOnce) {
    constexpr int kSide = 8192;
    constexpr long long kPixels = static_cast<long long>(kSide) * kSide;
    write_test_png(path("big.png"), kSide);
    write_test_png(path("small.png"), 1);

    const long long base = peak_memory(
        TARVELIX_ASSETS_PROGRAM, {"png2img", "small.png", "small.img", "small.pal"}, directory());
    ASSERT_GT(base, 0);
    const long long from_png = peak_memory(
        TARVELIX_ASSETS_PROGRAM, {"png2img", "big.png", "big.img", "big.pal"}, directory());
    ASSERT_GT(from_png, 0);
    EXPECT_LT(from_png - base, kPixels * 3 / 2) << "png2img";
    const long long to_png = peak_memory(
        TARVELIX_ASSETS_PROGRAM, {"img2png", "big.img", "big.pal", "back.png"}, directory());
    ASSERT_GT(to_png, 0);
    EXPECT_LT(to_png - base, kPixels * 3 / 2) << "img2png";
}

TEST_F(Programs, AssetToolExitsWithTwoAndNamesTheFile) {
    const auto run =
        run_program(TARVELIX_ASSETS_PROGRAM, {"font-dump", "none.dat", "out.txt"}, directory());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "tarvelix-assets: none.dat: No such file or directory\n");
    EXPECT_TRUE(tool_tests::directory_entries(directory()).empty());
    EXPECT_EQ(run_program(TARVELIX_ASSETS_PROGRAM, {}, directory()).status, 2);
    const auto help = run_program(TARVELIX_ASSETS_PROGRAM, {"help"}, directory());
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("font-build TXT DAT"), std::string::npos);
}

TEST_F(Programs, AssetToolConvertsInItsWorkingDirectory) {
    const auto run =
        run_program(TARVELIX_ASSETS_PROGRAM,
                    {"pal2png", TARVELIX_DATA_DIR "/default.pal", "swatch.png"}, directory());
    EXPECT_EQ(run.status, 0) << run.err;
    png_pictures::Picture swatch;
    std::string error;
    ASSERT_TRUE(png_pictures::read_png(path("swatch.png"), &swatch, &error)) << error;
    EXPECT_EQ(swatch.width, 256);
}

TEST_F(Programs, TitleGeneratorRefusesAMissingFont) {
    const auto run = run_program(TARVELIX_TITLE_PROGRAM, {"none.dat", "creator"}, directory());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "tarvelix-title-picture: none.dat: cannot be read as a font\n");
    EXPECT_FALSE(tool_tests::file_exists(path("creator")));
    EXPECT_EQ(run_program(TARVELIX_TITLE_PROGRAM, {}, directory()).status, 2);
}

TEST_F(Programs, TitleGeneratorRefusesToWriteOverItsFont) {
    const std::string font = read_file(std::string(TARVELIX_DATA_DIR) + "/fontcmca.dat");
    tool_tests::write_file(path("fontcmca.dat"), font);
    const auto run =
        run_program(TARVELIX_TITLE_PROGRAM, {"fontcmca.dat", "./fontcmca.dat"}, directory());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("the picture ./fontcmca.dat is the same file as the font fontcmca.dat"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(read_file(path("fontcmca.dat")), font);
}

TEST_F(Programs, DemoNeedsTheDataFilesAndItsOutput) {
    EXPECT_EQ(run_program(TARVELIX_DEMO_PROGRAM, {}, directory()).status, 2);
    const auto run = run_program(TARVELIX_DEMO_PROGRAM, {path("gallery.png")}, directory());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("fontcmca.dat"), std::string::npos) << run.err;
    EXPECT_FALSE(tool_tests::file_exists(path("gallery.png")));
}

// Runs the demo in directory with TMPDIR set to temporary (null: unset) and, when limit is
// given, a file size limit of that many bytes.
tool_tests::Run run_demo(const std::vector<std::string>& arguments, const std::string& directory,
                         const char* temporary, rlim_t limit = RLIM_INFINITY) {
    const char* before = std::getenv("TMPDIR");
    const std::string kept = before != nullptr ? before : "";
    if (temporary != nullptr)
        setenv("TMPDIR", temporary, 1);
    else
        unsetenv("TMPDIR");
    struct rlimit room {};
    getrlimit(RLIMIT_FSIZE, &room);
    const rlim_t soft = room.rlim_cur;
    room.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &room);
    const tool_tests::Run run = run_program(TARVELIX_DEMO_PROGRAM, arguments, directory);
    room.rlim_cur = soft;
    setrlimit(RLIMIT_FSIZE, &room);
    if (before != nullptr)
        setenv("TMPDIR", kept.c_str(), 1);
    else
        unsetenv("TMPDIR");
    return run;
}

// Before, the gallery was written all the same, with a panel saying "NO TEMPORARY FILE" or
// a nearly black picture, and the demo exited 0; a file size limit ended it by SIGXFSZ.
TEST_F(Programs, DemoFailsWhenItsTemporaryFileCannotBeUsed) {
    const struct {
        const char* name;
        std::string temporary;
        rlim_t limit;
        std::string message;
    } cases[] = {
        {"missing", path("none"), RLIM_INFINITY,
         path("none") + ": cannot make a temporary file: No such file or directory"},
        {"relative", "tmp", RLIM_INFINITY,
         "TMPDIR must name a folder by its absolute path, not 'tmp'"},
        {"full", directory(), 1000,
         directory() + ": the screen saved in a temporary file there did not come back whole"},
    };
    for (const auto& c : cases) {
        const auto run =
            run_demo({path("gallery.png")}, TARVELIX_DATA_DIR, c.temporary.c_str(), c.limit);
        EXPECT_EQ(run.status, 2) << c.name;
        EXPECT_NE(run.err.find("tarvelix-demo: " + c.message), std::string::npos)
            << c.name << ": " << run.err;
        EXPECT_FALSE(tool_tests::file_exists(path("gallery.png"))) << c.name;
    }
    EXPECT_EQ(tool_tests::directory_entries(directory()), std::vector<std::string>{})
        << "no temporary file is left";
    const auto run = run_demo({path("gallery.png")}, TARVELIX_DATA_DIR, "");
    EXPECT_EQ(run.status, 0) << "an empty TMPDIR counts as unset: " << run.err;
}

// Before, --help and -h were taken as the output's name, and the gallery could replace the
// data file it reads.
TEST_F(Programs, DemoOptionsAndOutputsFollowTheRuleOfEveryProgram) {
    for (const char* name : {"fontcmca.dat", "creator.pal", "creator"})
        tool_tests::write_file(path(name), read_file(std::string(TARVELIX_DATA_DIR) + "/" + name));
    const auto before = tool_tests::directory_entries(directory());
    for (const char* help : {"--help", "-h"}) {
        const auto run = run_demo({help}, directory(), nullptr);
        EXPECT_EQ(run.status, 0) << help;
        EXPECT_EQ(run.out.rfind("Usage: tarvelix-demo", 0), 0u) << run.out;
    }
    auto run = run_demo({"-x"}, directory(), nullptr);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("unknown option '-x'"), std::string::npos) << run.err;
    run = run_demo({"creator"}, directory(), nullptr);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("the gallery creator is the same file as the image creator"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(tool_tests::directory_entries(directory()), before);
    EXPECT_EQ(read_file(path("creator")), read_file(std::string(TARVELIX_DATA_DIR) + "/creator"));
    run = run_demo({"--", "-g.png"}, directory(), nullptr);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(tool_tests::file_exists(path("-g.png")));
}

TEST_F(Programs, DemoDrawsTheGalleryFromTheDataDirectory) {
    const auto run = run_program(TARVELIX_DEMO_PROGRAM, {path("gallery.png")}, TARVELIX_DATA_DIR);
    ASSERT_EQ(run.status, 0) << run.err;
    png_pictures::Picture gallery;
    std::string error;
    ASSERT_TRUE(png_pictures::read_png(path("gallery.png"), &gallery, &error)) << error;
    EXPECT_EQ(gallery.width, 640);
    EXPECT_EQ(gallery.height, 480);
    // The title picture appears whole in its panel: its rows are the image file's.
    const std::string creator = read_file(TARVELIX_DATA_DIR "/creator");
    ASSERT_EQ(creator.size(), 4u + 155 * 153);
    bool found = false;
    for (int y = 0; y + 153 <= 480 && !found; ++y) {
        for (int x = 0; x + 155 <= 640 && !found; ++x) {
            found = std::equal(creator.begin() + 4, creator.begin() + 4 + 155,
                               gallery.pixels.begin() + y * 640 + x) &&
                    std::equal(creator.end() - 155, creator.end(),
                               gallery.pixels.begin() + (y + 152) * 640 + x);
        }
    }
    EXPECT_TRUE(found) << "the title picture is not in the gallery";
}

struct TitleScreen {
    const char* argument;
    int width, height;
    int picture_x, picture_y;
    int text_rows[3];  // top rows of the three text lines
};

// Test names and messages show the row by its picture size, the same in every build.
void PrintTo(const TitleScreen& row, std::ostream* out) {
    *out << row.width << "x" << row.height;
}

class ShippedData : public Programs, public ::testing::WithParamInterface<TitleScreen> {};

// Run from the data directory the build fills, the game finds all four files and shows
// the title picture centred with its three text lines in colour 254 round it.
TEST_P(ShippedData, LoadWithNoErrorAndShowTheTitleScreen) {
    const TitleScreen& t = GetParam();
    const auto run = run_program(TARVELIX_HEADLESS_PROGRAM,
                                 {t.argument, "--frames", "3", "--shot", "0:" + path("title.png")},
                                 TARVELIX_DATA_DIR);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("VESA    errormsg = NO ERRORS\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Program errormsg = NO ERRORS\n"), std::string::npos) << run.out;

    png_pictures::Picture shot;
    std::string error;
    ASSERT_TRUE(png_pictures::read_png(path("title.png"), &shot, &error)) << error;
    ASSERT_EQ(shot.width, t.width);
    ASSERT_EQ(shot.height, t.height);
    const std::string palette = read_file(TARVELIX_DATA_DIR "/creator.pal");
    ASSERT_EQ(palette.size(), 768u);
    EXPECT_EQ(shot.palette,
              png_pictures::widen_palette(reinterpret_cast<const std::uint8_t*>(palette.data())));

    const std::string creator = read_file(TARVELIX_DATA_DIR "/creator");
    ASSERT_EQ(creator.size(), 4u + 155 * 153);
    int text_pixels_by_line[3] = {0, 0, 0};
    for (int y = 0; y < t.height; ++y) {
        for (int x = 0; x < t.width; ++x) {
            const std::uint8_t pixel = shot.pixels[static_cast<std::size_t>(y) * t.width + x];
            const int px = x - t.picture_x, py = y - t.picture_y;
            if (px >= 0 && px < 155 && py >= 0 && py < 153) {
                ASSERT_EQ(pixel, static_cast<std::uint8_t>(creator[4 + py * 155 + px]))
                    << "picture pixel " << px << "," << py;
                continue;
            }
            int line = -1;
            for (int i = 0; i < 3; ++i) {
                if (y >= t.text_rows[i] && y < t.text_rows[i] + 8) line = i;
            }
            if (pixel != 0) {
                ASSERT_NE(line, -1) << "stray pixel at " << x << "," << y;
                ASSERT_EQ(pixel, 254) << "text pixel at " << x << "," << y;
                ++text_pixels_by_line[line];
            }
        }
    }
    for (int count : text_pixels_by_line) EXPECT_GT(count, 100);
}

INSTANTIATE_TEST_SUITE_P(Modes, ShippedData,
                         ::testing::Values(TitleScreen{"1", 640, 480, 242, 163, {82, 323, 388}},
                                           TitleScreen{"3", 1024, 768, 434, 307, {226, 467, 532}}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

}  // namespace
