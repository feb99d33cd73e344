// Reading cases.txt, and the runner's command line made from a case.
#include "golden_cases.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using golden::GoldenCase;

// Feeds parse_cases short texts held in the source and checks the cases or the error that come
// back, then checks the arguments built from hand-made cases. The good text is read in one test,
// while a table of faulty texts drives a parameterised one. No case is run and no file is read, so
// paths and the name cases.txt are only strings here.
TEST(GoldenCases, ReadNamesArgumentsFramesAndPictures) {
    // Mixes what the reader must cope with: a comment, a blank line, runs of spaces, an indented
    // comment and fields parted by tabs.
    const std::string text =
        "# NAME ARGUMENT FRAMES PICTURE...\n"
        "\n"
        "mode0-default  -   600  f0 f150 p391\n"
        "   # an indented comment\n"
        "eight_worms\t38\t-\n";
    std::vector<GoldenCase> cases;
    std::string error;
    ASSERT_TRUE(golden::parse_cases(text, "cases.txt", &cases, &error)) << error;
    ASSERT_EQ(cases.size(), 2u);
    EXPECT_EQ(cases[0].name, "mode0-default");
    EXPECT_EQ(cases[0].argument, "");
    EXPECT_EQ(cases[0].frames, 600);
    ASSERT_EQ(cases[0].pictures.size(), 3u);
    EXPECT_FALSE(cases[0].pictures[1].by_number);
    EXPECT_EQ(cases[0].pictures[1].number, 150);
    EXPECT_TRUE(cases[0].pictures[2].by_number);
    EXPECT_EQ(cases[0].pictures[2].number, 391);
    EXPECT_EQ(cases[1].name, "eight_worms");
    EXPECT_EQ(cases[1].argument, "38");
    // The "-" in the FRAMES field must come out as -1, not as 0, which would be a limit.
    EXPECT_EQ(cases[1].frames, -1);
    EXPECT_TRUE(cases[1].pictures.empty());
    // The two fixed files come first, then the pictures in the order listed, with numbers padded
    // to four digits.
    EXPECT_EQ(golden::output_files(cases[0]),
              (std::vector<std::string>{"report.txt", "trace.csv", "frame-0000.png",
                                        "frame-0150.png", "picture-0391.png"}));
}

struct BadLine {
    const char* name;
    const char* text;
    const char* message;  // the start of the error
};

// Lets GoogleTest show a failing parameter by its name.
void PrintTo(const BadLine& c, std::ostream* os) {
    *os << c.name;
}

const BadLine kBadLines[] = {
    {"TooFewFields", "# c\na 17\n", "cases.txt:2: a case needs NAME ARGUMENT FRAMES"},
    {"NameWithASlash", "a/b 17 10\n", "cases.txt:1: a case name holds letters"},
    {"NameTwice", "a 17 10\nb - 5\na 26 3\n", "cases.txt:3: case 'a' is listed twice"},
    {"FramesNotANumber", "a 17 ten\n", "cases.txt:1: FRAMES is a number or '-', not 'ten'"},
    {"PictureWithoutKind", "a 17 10 150\n", "cases.txt:1: a picture is fN"},
    {"PictureWithoutNumber", "a 17 10 f\n", "cases.txt:1: a picture is fN"},
    {"PictureNumberTooLarge", "a 17 10 p100000001\n", "cases.txt:1: a picture is fN"},
    {"PictureTwice", "a 17 10 f5 p5 f05\n", "cases.txt:1: picture 'f05' is listed twice"},
};

class BadCaseLines : public ::testing::TestWithParam<BadLine> {};

TEST_P(BadCaseLines, NameTheFileAndTheLine) {
    std::vector<GoldenCase> cases;
    std::string error;
    EXPECT_FALSE(golden::parse_cases(GetParam().text, "cases.txt", &cases, &error));
    // rfind with position 0 can match only at the very start, so this tests for a prefix; the rest
    // of the message may change freely.
    EXPECT_EQ(error.rfind(GetParam().message, 0), 0u) << error;
}

INSTANTIATE_TEST_SUITE_P(Lines, BadCaseLines, ::testing::ValuesIn(kBadLines),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GoldenCases, GiveTheRunnerItsOptions) {
    // The fields are name, argument, frames and pictures in that order. Frame 0 must go out as
    // --shot and picture 43 as --picture.
    GoldenCase with_all{"c", "17", 300, {{false, 0}, {true, 43}}};
    EXPECT_EQ(
        golden::runner_arguments(with_all, "/g/c/script.keys", "/out"),
        (std::vector<std::string>{"17", "--keys", "/g/c/script.keys", "--frames", "300", "--trace",
                                  "/out/trace.csv", "--shot", "0:/out/frame-0000.png", "--picture",
                                  "43:/out/picture-0043.png"}));
    // With no argument, key script, frame limit or pictures, only the trace option is left, as it
    // is passed for every case.
    GoldenCase bare{"d", "", -1, {}};
    EXPECT_EQ(golden::runner_arguments(bare, "", "/out"),
              (std::vector<std::string>{"--trace", "/out/trace.csv"}));
}

}  // namespace
