// The command line, the start-up sequence with its report, and the title screen.
#include "game/start.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "draw/text.h"
#include "game/intro.h"
#include "game/keyboard.h"
#include "game_fixture.h"
#include "support/picture_check.h"
#include "tarvelix/headless.h"
#include "tarvelix/tarvelix.h"

using namespace tarvelix;

namespace {

using game_test::write_file;

struct ArgumentCase {
    const char* name;
    const char* argument;  // null: no argument
    int mode;
    int players;
    // When this is set, the test checks nothing else, so mode and players carry no meaning in
    // those rows.
    bool usage;
};

void PrintTo(const ArgumentCase& c, std::ostream* os) {
    *os << c.name;
}

// The first character picks the mode from 0 to 3, and anything else gives 0. The second is the
// number of worms, held between 2 and 8: "19" asks for nine and gets eight. In the case with bytes
// above 127 the second byte is 0xA4, which must count as a large number and give 8; read as a
// negative character it would give 2.
const ArgumentCase kArgumentCases[] = {
    {"None", nullptr, 0, 2, false},
    {"SeventeenIs640x480WithSeven", "17", 1, 7, false},
    {"OneCharacterHasTwoWorms", "3", 3, 2, false},
    {"FourAndAboveAreMode0", "48", 0, 8, false},
    {"FewerThanTwoWormsAreTwo", "21", 2, 2, false},
    {"LetterIsMode0", "a5", 0, 5, false},
    {"RestIsIgnored", "26xyz", 2, 6, false},
    {"BelowZeroIsMode0", "/4", 0, 4, false},
    {"EmptyIsTheDefault", "", 0, 2, false},
    {"ByteAbove127IsMode0", "\xC3\xA4", 0, 8, false},
    {"MoreThanEightWormsAreEight", "19", 1, 8, false},
    {"DashAsksForUsage", "-h", 0, 2, true},
    {"DashAloneAsksForUsage", "-", 0, 2, true},
};

// This uses plain GoogleTest without the game's fixture, since reading arguments needs neither a
// machine nor a display mode.
class CommandLine : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(CommandLine, SelectsModeAndWorms) {
    const ArgumentCase& c = GetParam();
    // The extra "3" must be ignored. For the case without an argument the count passed is 1, so
    // the null entry lies beyond the arguments.
    const char* argv[] = {"tarvelix", c.argument, "3"};
    const game::GameArguments arguments = game::read_arguments(c.argument ? 3 : 1, argv);
    EXPECT_EQ(arguments.usage, c.usage);
    if (c.usage) return;
    EXPECT_EQ(arguments.mode, c.mode);
    EXPECT_EQ(arguments.players, c.players);
}

INSTANTIATE_TEST_SUITE_P(Arguments, CommandLine, ::testing::ValuesIn(kArgumentCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The whole program in a child process that types Escape in the first frame; its standard
// output goes to report.txt in the scratch directory.
void run_to_first_frame(const char* argument) {
    // Text buffered before the redirection belongs to the old output and is sent there first, so
    // it cannot end up in the report.
    std::fflush(stdout);
    // The code 3 differs from the 0 the tests expect, so a failed redirection shows up as a wrong
    // exit code.
    if (std::freopen("report.txt", "w", stdout) == nullptr) std::_Exit(3);
    // 27 is the code of Escape. Typing it from inside the key reading means the key arrives while
    // the game is already running.
    game::key_read_observer = [] { tarvelix::headless::type(27); };
    const char* argv[] = {"tarvelix", argument};
    // EXPECT_EXIT needs the process to end in this call; a plain return from here would fail the
    // test.
    game_main(argument ? 2 : 1, argv);
}

std::string read_text(const char* name) {
    // Binary mode keeps the line ends as they were written. A file that cannot be opened gives an
    // empty string, which then fails the comparison with the report.
    std::ifstream in(name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct ReportCase {
    const char* name;
    bool font;
    bool refuse_mode;
    const char* report;
};

void PrintTo(const ReportCase& c, std::ostream* os) {
    *os << c.name;
}

// In the last case both the font and the display fail, yet the program's line names the display
// alone. The infomsg line still gives the mode that was asked for, even when setting it was
// refused.
const ReportCase kReportCases[] = {
    {"CleanStart", true, false,
     "STARTING TARVELIX BETA BY Velmar Halvorud\n"
     "TARVELIX BETA BY Velmar Halvorud\n"
     "VESA    errormsg = NO ERRORS\n"
     "VESA    infomsg  = 640*480*256 colors\n"
     "Program errormsg = NO ERRORS\n"},
    {"NoFont", false, false,
     "STARTING TARVELIX BETA BY Velmar Halvorud\n"
     "TARVELIX BETA BY Velmar Halvorud\n"
     "VESA    errormsg = NO ERRORS\n"
     "VESA    infomsg  = 640*480*256 colors\n"
     "Program errormsg = CRITICAL ERROR, could not acces file FONTCMCA.DAT.\n"},
    {"NoFontAndNoDisplay", false, true,
     "STARTING TARVELIX BETA BY Velmar Halvorud\n"
     "TARVELIX BETA BY Velmar Halvorud\n"
     "VESA    errormsg = VESA INIT FAILED\n"
     "VESA    infomsg  = 640*480*256 colors\n"
     "Program errormsg = CRITICAL ERROR, could not init VESA\n"},
};

class Report : public GameTest, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(Report, EscapeInTheFirstFrameEndsWithTheFourLineReport) {
    const ReportCase& c = GetParam();
    write_file("default.pal", game_test::test_palette());
    write_file("creator.pal", game_test::test_palette());
    write_file("creator", {1, 0, 1, 0, 9});
    // The missing font is simulated by not writing the file. This and the refused mode are
    // arranged before the child starts, so that it begins with them in place.
    if (c.font) write_file("fontcmca.dat", game_test::corner_dot_font());
    tarvelix::headless::refuse_mode_set(c.refuse_mode);
    // "17" selects mode 1, which is where 640*480 in the reports comes from. The exit code is 0
    // even when the start failed; the report alone tells the cases apart.
    EXPECT_EXIT(run_to_first_frame("17"), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(read_text("report.txt"), c.report);
}

INSTANTIATE_TEST_SUITE_P(Starts, Report, ::testing::ValuesIn(kReportCases),
                         [](const auto& info) { return std::string(info.param.name); });

using Usage = GameTest;

TEST_F(Usage, ADashArgumentPrintsTheUsageAndStartsNothing) {
    // No data files are written here, as the program is expected to stop before it needs them.
    EXPECT_EXIT(run_to_first_frame("-x"), ::testing::ExitedWithCode(0), "");
    const std::string text = read_text("report.txt");
    EXPECT_EQ(text, game::kUsageText);
    EXPECT_EQ(text.find("STARTING"), std::string::npos);
}

struct IntroCase {
    const char* name;
    std::uint8_t mode;
    // The top-left corner of the title picture, centred with halves dropped: in 640x480, (640 -
    // 155) / 2 = 242 and (480 - 153) / 2 = 163.
    int picture_x, picture_y;
    // The credit line is centred by its width of 195, so (640 - 195) / 2 = 222. It starts 160 rows
    // below the top of the picture: 163 + 160 = 323.
    int credit_x, credit_y;
    // Both long lines are centred by a width of 440, giving column 100 in 640x480. They start 81
    // rows above and 225 rows below the top of the picture, here at 82 and 388.
    int above_x, above_y;
    int below_x, below_y;
};

void PrintTo(const IntroCase& c, std::ostream* os) {
    *os << c.name;
}

// The places worked out by hand from the fixed widths 155, 195 and 440.
const IntroCase kIntroCases[] = {
    {"640x480", 1, 242, 163, 222, 323, 100, 82, 100, 388},
    {"1024x768", 3, 434, 307, 414, 467, 292, 226, 292, 532},
};

class Intro : public GameTest, public ::testing::WithParamInterface<IntroCase> {
  protected:
    // Differs from the picture's colours 10 to 15, so a dot of text cannot pass for a pixel of the
    // picture.
    static constexpr std::uint8_t kTextColour = 254;

    // The base set-up has to run first: it selects mode 0, which SetUpMode then replaces, and
    // makes the scratch directory that receives the files.
    void SetUp() override {
        GameTest::SetUp();
        SetUpMode(GetParam().mode);
        write_file("creator.pal", game_test::test_palette());
        // A 3 x 2 picture: the title picture is placed as 155 x 153 whatever its size.
        write_file("creator", {3, 0, 2, 0, 10, 11, 12, 13, 14, 15});
    }

    // Each character but a blank leaves one dot at its cell's top-left corner.
    void put_text(std::vector<std::uint8_t>* picture, int x, int y, const std::string& text) {
        // Cells are 8 pixels wide, so the third character of a line starting at column 222 leaves
        // its dot at 238.
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != ' ')
                (*picture)[y * Vesa.xsize + x + 8 * static_cast<int>(i)] = kTextColour;
        }
    }

    std::vector<std::uint8_t> expected_picture(bool with_text) {
        const IntroCase& c = GetParam();
        std::vector<std::uint8_t> picture(static_cast<std::size_t>(Vesa.xsize * Vesa.ysize), 0);
        // The same six bytes that follow the size in the creator file, row by row.
        const std::uint8_t pixels[2][3] = {{10, 11, 12}, {13, 14, 15}};
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x)
                picture[(c.picture_y + y) * Vesa.xsize + c.picture_x + x] = pixels[y][x];
        }
        if (with_text) {
            put_text(&picture, c.credit_x, c.credit_y, "Velmar 'Quintaro' Halvorud");
            put_text(&picture, c.above_x, c.above_y, "               Quorva Software Presents");
            put_text(&picture, c.below_x, c.below_y,
                     "***>                 TARVELIX 32                    <***");
        }
        return picture;
    }
};

TEST_P(Intro, ShowsThePictureAndTheThreeLinesForTwoSeconds) {
    write_file("fontcmca.dat", game_test::corner_dot_font());
    // intro does not get the font by itself, so it has to be loaded beforehand; the test below
    // leaves this out to get the screen without text.
    ASSERT_EQ(loadtext("fontcmca.dat"), 0);
    // The expected picture is 0 wherever nothing is drawn, so these leftovers show whether intro
    // clears the screen first.
    std::memset(Vesa.buffert, 7, sizeof Vesa.buffert);
    intro();
    const auto expected = expected_picture(true);
    EXPECT_TRUE(pictures_equal(game_test::presented_picture().data(), expected.data(), Vesa.xsize,
                               Vesa.ysize));
    // The machine is fresh, so its clock started at 0 and the reading is the time intro waited.
    EXPECT_EQ(tarvelix::headless::now_ms(), 2000u);
    EXPECT_EQ(
        std::memcmp(tarvelix::headless::colour_registers(), game_test::test_palette().data(), 768),
        0);
    EXPECT_STREQ(Vesa.errormsg, "NO ERRORS");
}

TEST_P(Intro, WithoutTheFontShowsThePictureAlone) {
    // No font has been loaded in this test. The text is left out, but the picture and the two
    // seconds stay the same.
    intro();
    const auto expected = expected_picture(false);
    EXPECT_TRUE(pictures_equal(game_test::presented_picture().data(), expected.data(), Vesa.xsize,
                               Vesa.ysize));
    EXPECT_EQ(tarvelix::headless::now_ms(), 2000u);
}

INSTANTIATE_TEST_SUITE_P(Modes, Intro, ::testing::ValuesIn(kIntroCases),
                         [](const auto& info) { return std::string("Mode") + info.param.name; });

}  // namespace
