// The runner's command line and key scripts.
#include "runner/options.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "runner/key_script.h"

namespace {

using runner::KeyScript;
using runner::Options;

// Puts a program name in argv[0], so each test lists just the arguments that follow it. The check
// is EXPECT_TRUE because ASSERT_TRUE returns without a value and won't compile in a function that
// returns Options. After a failed parse the caller therefore still gets whatever options holds.
Options parsed(const std::vector<const char*>& arguments) {
    std::vector<const char*> argv = {"tarvelix-headless"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    Options options;
    std::string error;
    EXPECT_TRUE(runner::parse_options(static_cast<int>(argv.size()), argv.data(), &options, &error))
        << error;
    return options;
}

TEST(RunnerOptions, ReadsEveryOptionInBothSpellings) {
    // Mixes "--name value" with "--name=value" and puts the game argument 17 between options, so
    // its position must not matter. --shot and --picture may repeat, and their entries keep
    // command-line order: frame 0 before 12, picture 43 before 0.
    const Options options = parsed({"--keys", "k.txt", "17", "--frames=250", "--trace", "t.csv",
                                    "--shot", "0:title.png", "--shot=12:f12.raw", "--picture",
                                    "43:score.png", "--picture=0:p0.raw"});
    EXPECT_TRUE(options.has_game_argument);
    EXPECT_EQ(options.game_argument, "17");
    EXPECT_EQ(options.keys_file, "k.txt");
    EXPECT_EQ(options.frames, 250);
    EXPECT_EQ(options.trace_file, "t.csv");
    // ASSERT stops the test here on a wrong count, since indexing a shorter vector below would be
    // undefined behaviour.
    ASSERT_EQ(options.shots.size(), 2u);
    EXPECT_EQ(options.shots[0].frame, 0);
    EXPECT_EQ(options.shots[0].file, "title.png");
    EXPECT_EQ(options.shots[1].frame, 12);
    EXPECT_EQ(options.shots[1].file, "f12.raw");
    ASSERT_EQ(options.pictures.size(), 2u);
    EXPECT_EQ(options.pictures[0].number, 43);
    EXPECT_EQ(options.pictures[0].file, "score.png");
    EXPECT_EQ(options.pictures[1].number, 0);
    EXPECT_EQ(options.pictures[1].file, "p0.raw");
}

TEST(RunnerOptions, NothingGivenMeansNoScriptNoTraceAndNoFrameLimit) {
    const Options options = parsed({});
    EXPECT_FALSE(options.has_game_argument);
    EXPECT_TRUE(options.keys_file.empty());
    EXPECT_TRUE(options.trace_file.empty());
    // -1 means no limit. It can't clash with a typed value, because negative counts are refused
    // (see NegativeFrames).
    EXPECT_EQ(options.frames, -1);
    EXPECT_TRUE(options.shots.empty());
    EXPECT_TRUE(options.pictures.empty());
}

// A bare "--" ends option parsing: "-h" after it becomes the game argument and leaves help false,
// and "--keys" no longer asks for a value.
TEST(RunnerOptions, ADashArgumentAfterTheEndOfTheOptionsGoesToTheGame) {
    const Options options = parsed({"--", "-h"});
    EXPECT_EQ(options.game_argument, "-h");
    EXPECT_FALSE(options.help);
    EXPECT_EQ(parsed({"--", "--keys"}).game_argument, "--keys");
    EXPECT_EQ(parsed({"--frames", "2", "--", "17"}).game_argument, "17");
}

TEST(RunnerOptions, DashHAsksForTheUsageAsHelpDoes) {
    EXPECT_TRUE(parsed({"-h"}).help);
    EXPECT_TRUE(parsed({"17", "--help"}).help);
}

struct BadCase {
    const char* name;
    std::vector<const char*> arguments;
    const char* message;  // a part of the error text
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the same
// namespace as BadCase. Without it, a failure would show the struct's raw bytes.
void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

// Each name becomes part of a test name, so it must be unique and hold only letters, digits and
// underscores. Where a message quotes the rejected text, the quotes are matched too.
const BadCase kBadCases[] = {
    {"UnknownOption", {"--speed", "3"}, "unknown option '--speed'"},
    {"MissingValue", {"--frames"}, "--frames wants a value"},
    {"FramesNotANumber", {"--frames", "ten"}, "not 'ten'"},
    {"NegativeFrames", {"--frames", "-5"}, "not '-5'"},
    {"FramesTooLarge", {"--frames", "100000001"}, "not '100000001'"},
    {"ShotWithoutFile", {"--shot", "5"}, "--shot wants N:FILE"},
    {"ShotWithEmptyFile", {"--shot", "5:"}, "--shot wants N:FILE"},
    {"ShotFrameNotANumber", {"--shot", "x:a.png"}, "not 'x:a.png'"},
    {"PictureWithoutFile", {"--picture", "5"}, "--picture wants N:FILE with a picture number"},
    {"PictureNumberNotANumber", {"--picture=-1:a.png"}, "not '-1:a.png'"},
    {"ShotPastTheLastFrame", {"--frames", "5", "--shot", "7:a.png"}, "shot of frame 7"},
    {"KeysTwice", {"--keys", "a", "--keys", "b"}, "--keys given twice"},
    {"FramesTwice", {"--frames", "1", "--frames=2"}, "--frames given twice"},
    {"EmptyTraceName", {"--trace="}, "--trace wants a file name"},
    {"TwoGameArguments", {"17", "26"}, "only one game argument"},
    {"BotsTwice", {"--bots", "1", "--bots=2"}, "--bots given twice"},
    {"BotsWithoutAList", {"--bots="}, "--bots wants a list of worms"},
    {"BotOfAWormTheGameNeverHas", {"--bots", "0"}, "worm numbers 1 to 8, not '0'"},
};

class BadRunnerOptions : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadRunnerOptions, AreRefusedWithAMessage) {
    std::vector<const char*> argv = {"tarvelix-headless"};
    argv.insert(argv.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    Options options;
    std::string error;
    EXPECT_FALSE(
        runner::parse_options(static_cast<int>(argv.size()), argv.data(), &options, &error));
    // Matches the fragment anywhere in the error, so wording around it can change without breaking
    // the case.
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Cases, BadRunnerOptions, ::testing::ValuesIn(kBadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeyScripts, ReadFramesKeysCommentsAndRepeatedFrames) {
    // Frames come out of order and 3 comes twice, so its second line adds x after q and w. A #
    // opens a comment only as the first non-blank character: on the line for 12 it is a key
    // itself, and #0 and #255 are decimal codes. Tabs and the carriage return merely separate, and
    // a lone 7 still makes an entry with no keys.
    const std::string text =
        "# a comment\n"
        "\n"
        "3 q w\n"
        "  0   a\t#65\r\n"
        "   # an indented comment\n"
        "12 esc # #0 #255 '\n"
        "3 x\n"
        "7\n";
    KeyScript script;
    std::string error;
    ASSERT_TRUE(runner::parse_key_script(text, "k.txt", &script, &error)) << error;
    const KeyScript expected = {
        {0, {'a', 65}},
        {3, {'q', 'w', 'x'}},
        {7, {}},
        {12, {27, '#', 0, 255, '\''}},
    };
    EXPECT_EQ(script, expected);
}

struct BadLine {
    const char* name;
    const char* text;
    const char* message;
};

void PrintTo(const BadLine& c, std::ostream* os) {
    *os << c.name;
}

const BadLine kBadLines[] = {
    {"NoFrameNumber", "1 q\nq w\n", "k.txt:2: the line must start with a frame number"},
    {"NegativeFrame", "-1 q\n", "k.txt:1: "},
    {"LongToken", "1 q\n\n3 qq\n", "k.txt:3: unknown key 'qq'"},
    {"CodeTooLarge", "4 #256\n", "k.txt:1: unknown key '#256'"},
    {"CodeNotDecimal", "4 #x1\n", "k.txt:1: unknown key '#x1'"},
    {"NotPrintable", "4 \x01\n", "k.txt:1: unknown key"},
    {"NonAsciiByte", "4 \xE4\n", "k.txt:1: unknown key"},
    {"EscapeSpelledOtherwise", "4 ESC\n", "k.txt:1: unknown key 'ESC'"},
};

class BadKeyScripts : public ::testing::TestWithParam<BadLine> {};

TEST_P(BadKeyScripts, NameTheFileAndTheLine) {
    KeyScript script;
    std::string error;
    EXPECT_FALSE(runner::parse_key_script(GetParam().text, "k.txt", &script, &error));
    // rfind with position 0 can match only at the start, so the error must begin with the file
    // name and line number.
    EXPECT_EQ(error.rfind(GetParam().message, 0), 0u) << error;
}

INSTANTIATE_TEST_SUITE_P(Lines, BadKeyScripts, ::testing::ValuesIn(kBadLines),
                         [](const auto& info) { return std::string(info.param.name); });

// Relies on no file of this name in the directory the tests run from.
TEST(KeyScripts, AMissingFileIsNamed) {
    KeyScript script;
    std::string error;
    EXPECT_FALSE(runner::load_key_script("no-such-keys.txt", &script, &error));
    EXPECT_NE(error.find("no-such-keys.txt"), std::string::npos) << error;
}

}  // namespace
