// tarvelix-headless run as a program, in a scratch directory with small data files: the
// report, the trace, the shots and the refusals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "files/png_pictures.h"
#include "support/file_bytes.h"

namespace {

constexpr int kWidth = 640;  // the game's default mode, 640 x 400
constexpr int kHeight = 400;

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

using test_files::read_file;
using test_files::write_file;

// One trace row, by column name.
struct Row {
    long frame;
    int worm;
    double x, y;
    int ix, iy;
    double dir;
    int col, hole, alive, active, points;
};

class HeadlessProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        char scratch[] = "/tmp/tarvelix-runner-XXXXXX";
        ASSERT_NE(mkdtemp(scratch), nullptr);
        dir_ = scratch;
        write_data_files();
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    // The four data files: a font whose glyphs are a dot at the cell's corner, two
    // palettes, and a 2 x 2 title picture.
    void write_data_files() {
        std::string font(2016, '\0');
        for (int code = 33; code <= 255; ++code) font[(code - 32) * 9 + 1] = 1;
        write_file(path("fontcmca.dat"), font);
        std::string palette(768, '\0');
        for (int i = 0; i < 768; ++i) palette[i] = static_cast<char>(i % 64);
        write_file(path("default.pal"), palette);
        for (int i = 0; i < 768; ++i) palette[i] = static_cast<char>(63 - i % 64);
        write_file(path("creator.pal"), palette);
        write_file(path("creator"), std::string("\x02\x00\x02\x00\x0A\x0B\x0C\x0D", 8));
    }

    // Runs the program; file_size_limit, when given, caps every file it writes (a full disk,
    // as far as the program can tell).
    Result run(const std::vector<std::string>& arguments, rlim_t file_size_limit = RLIM_INFINITY) {
        Result result;
        const std::string out = path(".stdout");
        const std::string err = path(".stderr");
        const pid_t child = fork();
        if (child == 0) {
            if (chdir(dir_.c_str()) != 0) _exit(126);
            if (file_size_limit != RLIM_INFINITY) {
                // The program itself must keep a write past the limit from ending it by
                // SIGXFSZ, so that the write fails with EFBIG and is reported.
                signal(SIGXFSZ, SIG_DFL);
                const struct rlimit limit = {file_size_limit, file_size_limit};
                if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
            }
            const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out_fd < 0 || err_fd < 0) _exit(126);
            dup2(out_fd, 1);
            dup2(err_fd, 2);
            std::vector<char*> argv = {const_cast<char*>(TARVELIX_HEADLESS_PROGRAM)};
            for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = read_file(out);
        result.err = read_file(err);
        std::remove(out.c_str());
        std::remove(err.c_str());
        return result;
    }

    // The trace file's rows; checks the header.
    std::vector<Row> read_trace(const std::string& name) {
        std::istringstream text(read_file(path(name)));
        std::string line;
        std::getline(text, line);
        EXPECT_EQ(line, "frame,worm,x,y,ix,iy,dir,col,hole,alive,active,points");
        std::vector<Row> rows;
        while (std::getline(text, line)) {
            Row r;
            char comma;
            std::istringstream fields(line);
            fields >> r.frame >> comma >> r.worm >> comma >> r.x >> comma >> r.y >> comma >> r.ix >>
                comma >> r.iy >> comma >> r.dir >> comma >> r.col >> comma >> r.hole >> comma >>
                r.alive >> comma >> r.active >> comma >> r.points;
            EXPECT_FALSE(fields.fail()) << line;
            rows.push_back(r);
        }
        return rows;
    }

    // Keys file with the given lines.
    void keys(const std::string& text) { write_file(path("keys.txt"), text); }

    std::string dir_;
};

// Worm `worm` in frame `frame` of a trace.
const Row& at(const std::vector<Row>& rows, long frame, int worm) {
    static const Row kMissing{};
    for (const auto& r : rows) {
        if (r.frame == frame && r.worm == worm) return r;
    }
    ADD_FAILURE() << "no row for frame " << frame << " worm " << worm;
    return kMissing;
}

// The frame in which worm first has alive 0 in the trace, or -1.
long death_frame(const std::vector<Row>& rows, int worm) {
    for (const auto& r : rows) {
        if (r.worm == worm && r.alive == 0) return r.frame;
    }
    return -1;
}

std::string report(const char* vesa, const char* size, const char* program) {
    return std::string("STARTING TARVELIX BETA BY Velmar Halvorud\n") +
           "TARVELIX BETA BY Velmar Halvorud\n" + "VESA    errormsg = " + vesa + "\n" +
           "VESA    infomsg  = " + size + "*256 colors\n" + "Program errormsg = " + program + "\n";
}

std::string lines(long first, long last, const std::string& keys) {
    std::string text;
    for (long f = first; f <= last; ++f) text += std::to_string(f) + " " + keys + "\n";
    return text;
}

TEST_F(HeadlessProgram, RunsTheFramesAskedForAndEndsWithTheReport) {
    const Result r = run({"17", "--frames", "3", "--trace", "t.csv"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, report("NO ERRORS", "640*480", "NO ERRORS"));
    EXPECT_EQ(r.err, "");
    const auto rows = read_trace("t.csv");
    ASSERT_EQ(rows.size(), 4u * 8u);  // frames 1 to 3, and frame 4, in which Escape is read
    int active = 0;
    for (int worm = 0; worm < 8; ++worm) active += at(rows, 4, worm).active;
    EXPECT_EQ(active, 7);
    // Worm 5 heads right from (330, 250): one pixel a frame on its row.
    EXPECT_EQ(at(rows, 3, 5).x, 333.0);
    EXPECT_EQ(at(rows, 3, 5).iy, 250);
    // Worm 0's first step from (10, 10) at heading 0.25, rounded to single precision; nine
    // digits bring a float back exactly.
    const double angle = static_cast<double>(0.25f) * static_cast<double>(3.141592f);
    EXPECT_EQ(static_cast<float>(at(rows, 1, 0).x), static_cast<float>(10.0 + std::cos(angle)));
    EXPECT_EQ(static_cast<float>(at(rows, 1, 0).y), static_cast<float>(10.0 + std::sin(angle)));
    EXPECT_EQ(static_cast<float>(at(rows, 1, 0).x), 10.7071066f);
}

TEST_F(HeadlessProgram, AMissingFontIsReportedAndTheGameRunsAllTheSame) {
    std::filesystem::remove(path("fontcmca.dat"));
    const Result r = run({"--frames", "2"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              report("NO ERRORS", "640*400", "CRITICAL ERROR, could not acces file FONTCMCA.DAT."));
}

// A directory in the font's place is no font: the game reports it as missing (before, it
// loaded as an empty font and the report said "NO ERRORS").
TEST_F(HeadlessProgram, ADirectoryInTheFontsPlaceIsReportedAsMissing) {
    std::filesystem::remove(path("fontcmca.dat"));
    std::filesystem::create_directory(path("fontcmca.dat"));
    const Result r = run({"--frames", "2"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              report("NO ERRORS", "640*400", "CRITICAL ERROR, could not acces file FONTCMCA.DAT."));
}

TEST_F(HeadlessProgram, ScriptedEscapeEndsTheRunInItsFrame) {
    keys("# steer worm 0 and leave\n2 q\n5 w esc\n");
    const Result r = run({"--keys", "keys.txt", "--frames", "50", "--trace", "t.csv"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, report("NO ERRORS", "640*400", "NO ERRORS"));
    const auto rows = read_trace("t.csv");
    ASSERT_EQ(rows.size(), 5u * 8u);
    EXPECT_EQ(at(rows, 3, 0).dir, 0.125);
    EXPECT_EQ(at(rows, 5, 0).dir, 0.125);  // the trace is taken before the frame's keys act
}

TEST_F(HeadlessProgram, KeysOfTheTitleScreenAreDropped) {
    keys("0 w w w\n");
    const Result r = run({"--frames", "1", "--keys", "keys.txt", "--trace", "t.csv"});
    EXPECT_EQ(r.status, 0);
    const auto rows = read_trace("t.csv");
    EXPECT_EQ(at(rows, 2, 0).dir, 0.25);
}

TEST_F(HeadlessProgram, ADashArgumentPrintsTheUsage) {
    const Result r = run({"-?"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Usage: tarvelix"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("STARTING"), std::string::npos);
}

// A round that ends and restarts: worm 0 is turned to head up (six left turns) and dies
// on the top row; worm 1 scores, and the next frame starts a fresh round with the scores.
TEST_F(HeadlessProgram, ARoundEndsAndTheNextStartsWithTheScoresKept) {
    keys(lines(1, 6, "q"));
    const Result r = run({"--keys", "keys.txt", "--frames", "40", "--trace", "t.csv"});
    ASSERT_EQ(r.status, 0);
    const auto rows = read_trace("t.csv");
    const long dies = death_frame(rows, 0);
    ASSERT_GT(dies, 1);
    EXPECT_EQ(at(rows, dies, 0).iy, 0);
    EXPECT_EQ(at(rows, dies, 0).dir, -0.5);
    EXPECT_EQ(at(rows, dies, 1).points, 1);
    EXPECT_EQ(at(rows, dies, 0).points, 0);
    const Row& first = at(rows, dies + 1, 0);
    EXPECT_EQ(first.alive, 1);
    EXPECT_EQ(first.ix, 11);
    EXPECT_EQ(first.iy, 11);
    EXPECT_EQ(first.dir, 0.25);
    EXPECT_EQ(at(rows, dies + 1, 1).points, 1);
    EXPECT_EQ(at(rows, dies + 1, 1).ix, 629);

    // The first frame of the new round shows the cleared board, its border and the two
    // heads at their start places.
    const std::string shot = "fresh.raw";
    const Result again = run(
        {"--keys", "keys.txt", "--frames", "40", "--shot", std::to_string(dies + 1) + ":" + shot});
    ASSERT_EQ(again.status, 0) << again.err;
    std::string expected(kWidth * kHeight, '\0');
    for (int x = 0; x < kWidth; ++x) expected[x] = expected[(kHeight - 1) * kWidth + x] = 15;
    for (int y = 0; y < kHeight; ++y) expected[y * kWidth] = expected[y * kWidth + kWidth - 1] = 15;
    const int dx[5] = {0, 1, -1, 0, 0};
    const int dy[5] = {0, 0, 0, -1, 1};
    for (int i = 0; i < 5; ++i) {
        expected[(10 + dy[i]) * kWidth + 10 + dx[i]] = 1;
        expected[(390 + dy[i]) * kWidth + 630 + dx[i]] = 2;
    }
    EXPECT_TRUE(read_file(path(shot)) == expected);
}

// The round of the test above ends in frame `dies`; before that frame's picture comes the
// score screen (picture dies + 1) and the empty board (dies + 2), which no frame shot shows.
TEST_F(HeadlessProgram, TheScoreScreenAndTheEmptyBoardArePicturesOfTheirOwn) {
    keys(lines(1, 6, "q"));
    const Result first = run({"--keys", "keys.txt", "--frames", "40", "--trace", "t.csv"});
    ASSERT_EQ(first.status, 0);
    const long dies = death_frame(read_trace("t.csv"), 0);
    ASSERT_GT(dies, 1);
    const Result r = run({"--keys", "keys.txt", "--frames", "40", "--picture",
                          std::to_string(dies + 1) + ":score.png", "--picture",
                          std::to_string(dies + 2) + ":board.raw"});
    ASSERT_EQ(r.status, 0) << r.err;

    // Worm n's bar covers rows 10 n to 10 n + 10, each drawn over the one before; the border
    // comes last.
    std::string border(kWidth * kHeight, '\0');
    for (int x = 0; x < kWidth; ++x) border[x] = border[(kHeight - 1) * kWidth + x] = 15;
    for (int y = 0; y < kHeight; ++y) border[y * kWidth] = border[y * kWidth + kWidth - 1] = 15;
    std::string score(kWidth * kHeight, '\0');
    const int points[8] = {0, 1, 0, 0, 0, 0, 0, 0};
    for (int worm = 0; worm < 8; ++worm) {
        // bar orders its corners: column 1 and column 2 x points, whichever is smaller first.
        const int right = 2 * points[worm];
        for (int y = worm * 10; y <= worm * 10 + 10; ++y) {
            for (int x = std::min(1, right); x <= std::max(1, right); ++x) {
                score[y * kWidth + x] = static_cast<char>(worm + 1);
            }
        }
    }
    for (std::size_t i = 0; i < border.size(); ++i) {
        if (border[i] != 0) score[i] = border[i];
    }
    png_pictures::Picture picture;
    std::string error;
    ASSERT_TRUE(png_pictures::read_png(path("score.png"), &picture, &error)) << error;
    EXPECT_TRUE(std::string(picture.pixels.begin(), picture.pixels.end()) == score);
    // default.pal is loaded again for the score screen: worm 0's colour, white since its
    // death, is back (the fixture's default.pal holds i mod 64 at byte i).
    EXPECT_EQ(picture.palette[3 * 1], (3 << 2) | (3 >> 4));
    EXPECT_TRUE(read_file(path("board.raw")) == border);
}

TEST_F(HeadlessProgram, APictureTheRunNeverPresentsFailsTheRun) {
    const Result r = run({"--frames", "3", "--picture", "9:late.raw"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Program errormsg = NO ERRORS"), std::string::npos);
    EXPECT_NE(r.err.find("no picture 9 for late.raw: the run presented 5 pictures"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(path("late.raw")));
}

// Turning the same way every frame closes a circle of 16 steps: the worm meets its own
// trail in the 15th or 16th turning frame.
TEST_F(HeadlessProgram, AWormTurningEveryFrameDiesOnItsOwnTrail) {
    keys(lines(1, 30, "q"));
    const Result r = run({"--keys", "keys.txt", "--frames", "30", "--trace", "t.csv"});
    ASSERT_EQ(r.status, 0);
    const auto rows = read_trace("t.csv");
    const long dies = death_frame(rows, 0);
    const long turning_frames = dies - 1;  // the first bent step is frame 2's
    EXPECT_TRUE(turning_frames == 15 || turning_frames == 16) << "died in frame " << dies;
    const Row& dead = at(rows, dies, 0);
    EXPECT_GT(dead.ix, 1);  // not at the border
    EXPECT_GT(dead.iy, 1);
    for (long f = 1; f < dies; ++f) EXPECT_EQ(at(rows, f, 0).hole, 0) << f;
}

// The generator's first number below 320 is its 410th; with two worms drawing one number
// each per frame, it is worm 1's in frame 205, and the next number (32053) gives a gap of
// 32053 / 8000 + 10 = 14 frames. Worm 1 circles from frame 194 on, so that it comes back
// over its own trail during the gap, and lives until the gap is over.
TEST_F(HeadlessProgram, AWormInAGapCrossesATrailAndLives) {
    keys(lines(194, 240, "x"));
    const Result r = run({"--keys", "keys.txt", "--frames", "240", "--trace", "t.csv"});
    ASSERT_EQ(r.status, 0);
    const auto rows = read_trace("t.csv");
    for (long f = 1; f < 205; ++f) ASSERT_EQ(at(rows, f, 1).hole, 0) << f;
    EXPECT_EQ(at(rows, 205, 1).hole, 14);
    EXPECT_EQ(at(rows, 219, 1).hole, 0);
    const long dies = death_frame(rows, 1);
    EXPECT_GT(dies - 194, 16);  // outlived the circle that kills without a gap
    // During the gap the head passes pixels where it left trail before the gap.
    std::map<std::pair<int, int>, long> trail;
    for (long f = 190; f < 205; ++f) trail[{at(rows, f, 1).ix, at(rows, f, 1).iy}] = f;
    int crossings = 0;
    for (long f = 206; f <= 219; ++f) {
        const Row& w = at(rows, f, 1);
        if (trail.count({w.ix, w.iy}) != 0 && w.alive == 1) ++crossings;
    }
    EXPECT_GT(crossings, 0);
}

TEST_F(HeadlessProgram, TheTitleScreenShotShowsThePictureInItsPalette) {
    const Result r = run({"1", "--frames", "0", "--shot", "0:title.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    png_pictures::Picture picture;
    std::string error;
    ASSERT_TRUE(png_pictures::read_png(path("title.png"), &picture, &error)) << error;
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 480);
    // The 2 x 2 picture at ((640 - 155) / 2, (480 - 153) / 2) = (242, 163).
    EXPECT_EQ(picture.pixels[163 * 640 + 242], 0x0A);
    EXPECT_EQ(picture.pixels[164 * 640 + 243], 0x0D);
    // The credit line's first dot at ((640 - 195) / 2, 163 + 160) in colour 254.
    EXPECT_EQ(picture.pixels[323 * 640 + 222], 254);
    // creator.pal holds 63 - i mod 64 at byte i; 6 bits widen as v << 2 | v >> 4.
    const int component = 63 - (3 * 0x0A) % 64;
    EXPECT_EQ(picture.palette[3 * 0x0A], (component << 2) | (component >> 4));
}

TEST_F(HeadlessProgram, TheFirstFrameShowsTheGameInTheDefaultPalette) {
    const Result r = run({"1", "--frames", "1", "--shot", "1:frame.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    png_pictures::Picture picture;
    std::string error;
    ASSERT_TRUE(png_pictures::read_png(path("frame.png"), &picture, &error)) << error;
    // default.pal holds i mod 64 at byte i, creator.pal 63 - i mod 64; colour 10 is
    // neither a worm's nor the border's, so the game leaves it as loaded.
    const int component = (3 * 10) % 64;
    EXPECT_EQ(picture.palette[3 * 10], (component << 2) | (component >> 4));
    EXPECT_EQ(picture.pixels[0], 15) << "the border, not the title picture";
}

TEST_F(HeadlessProgram, TwoRunsWithTheSameArgumentsWriteTheSameFiles) {
    keys(lines(3, 60, "q x") + lines(61, 90, "w z"));
    const std::vector<std::string> common = {"17", "--keys", "keys.txt", "--frames", "400"};
    auto first = common;
    first.insert(first.end(), {"--trace", "a.csv", "--shot", "120:a.png", "--shot", "300:a.raw"});
    auto second = common;
    second.insert(second.end(), {"--trace", "b.csv", "--shot", "120:b.png", "--shot", "300:b.raw"});
    ASSERT_EQ(run(first).status, 0);
    ASSERT_EQ(run(second).status, 0);
    EXPECT_FALSE(read_file(path("a.csv")).empty());
    EXPECT_TRUE(read_file(path("a.csv")) == read_file(path("b.csv")));
    EXPECT_TRUE(read_file(path("a.png")) == read_file(path("b.png")));
    EXPECT_TRUE(read_file(path("a.raw")) == read_file(path("b.raw")));
    EXPECT_EQ(read_file(path("a.raw")).size(), 640u * 480u);
}

struct Refusal {
    const char* name;
    std::vector<std::string> arguments;
    const char* keys;     // the key file's text, or null for none
    const char* message;  // a part of the message on standard error
};

void PrintTo(const Refusal& c, std::ostream* os) {
    *os << c.name;
}

const Refusal kRefusals[] = {
    {"UnknownOption", {"--fast"}, nullptr, "unknown option '--fast'"},
    {"BadFrameCount", {"--frames", "x"}, nullptr, "--frames"},
    {"FrameCountPastTheLargest",
     {"--frames", "00000000100000001"},
     nullptr,
     "--frames wants a number of frames, 0 to 100000000, not '00000000100000001'"},
    {"KeyScriptFromADevice",
     {"--keys", "/dev/zero"},
     nullptr,
     "/dev/zero: cannot read the key script: not an ordinary file"},
    {"TraceOverTheKeyScript",
     {"--keys", "keys.txt", "--trace", "keys.txt"},
     "1 q\n",
     "--trace keys.txt is the same file as --keys keys.txt, which it would overwrite"},
    {"ShotOverTheKeyScript",
     {"--keys", "keys.txt", "--shot", "1:./keys.txt"},
     "1 q\n",
     "--shot ./keys.txt is the same file as --keys keys.txt, which it would overwrite"},
    {"PictureOverTheKeyScript",
     {"--keys", "keys.txt", "--picture", "3:keys.txt"},
     "1 q\n",
     "--picture keys.txt is the same file as --keys keys.txt, which it would overwrite"},
    {"ShotOverTheTrace",
     {"--trace", "s.csv", "--shot", "3:s.csv"},
     nullptr,
     "--shot s.csv is the same file as --trace s.csv"},
    {"PictureOverAShotThroughAnotherName",
     {"--shot", "1:a.png", "--picture", "2:./a.png"},
     nullptr,
     "--picture ./a.png is the same file as --shot a.png"},
    {"StateOverTheKeyScript",
     {"--keys", "keys.txt", "--save-state", "1:./keys.txt"},
     "1 q\n",
     "--save-state ./keys.txt is the same file as --keys keys.txt, which it would overwrite"},
    {"TraceOverTheLoadedState",
     {"--load-state", "keys.txt", "--trace", "keys.txt"},
     "1 q\n",
     "--trace keys.txt is the same file as --load-state keys.txt, which it would overwrite"},
    {"StateOverAShot",
     {"--shot", "2:a.png", "--save-state", "2:a.png"},
     nullptr,
     "--save-state a.png is the same file as --shot a.png"},
    {"ShotOverADataFile",
     {"--shot", "1:creator"},
     nullptr,
     "--shot creator is the same file as the data file creator, which it would overwrite"},
    {"ALoneCarriageReturnIsRefused",
     {"--keys", "keys.txt"},
     "1 q\r2 w\r",
     "keys.txt:1: a carriage return inside the line"},
    {"MissingKeyFile", {"--keys", "none.txt"}, nullptr, "none.txt"},
    {"MalformedKeyLine", {"--keys", "keys.txt"}, "1 q\n2 qq\n", "keys.txt:2:"},
    {"UnwritableTrace", {"--trace", "no/such/dir/t.csv"}, nullptr, "no/such/dir/t.csv"},
};

class HeadlessRefusals : public HeadlessProgram, public ::testing::WithParamInterface<Refusal> {};

TEST_P(HeadlessRefusals, StopWithStatusTwoBeforeAnythingStarts) {
    if (GetParam().keys != nullptr) keys(GetParam().keys);
    auto arguments = GetParam().arguments;
    arguments.insert(arguments.end(), {"--shot", "0:title.png"});
    const Result r = run(arguments);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(path("title.png")));
    if (GetParam().keys != nullptr) {
        EXPECT_EQ(read_file(path("keys.txt")), GetParam().keys) << "the key script is kept";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HeadlessRefusals, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HeadlessProgram, MessagesShowTheBytesOfTheInputEscaped) {
    struct Case {
        const char* name;
        std::string script;
        std::string message;
    };
    const Case cases[] = {
        {"terminal control sequences", "1 \x1b]0;PWNED\x07\x1b[2J\n",
         "keys.txt:1: unknown key '\\x1b]0;PWNED\\x07\\x1b[2J' (a single printable"},
        {"a NUL byte", std::string("1 a\0b\n", 7), "unknown key 'a\\x00b' (a single printable"},
        {"a byte order mark inside a line", "1 \xEF\xBB\xBFq\n", "unknown key '\\u{FEFF}q'"},
        {"a byte that is not UTF-8", "x\xFF 1\n", "not 'x\\xff'"},
    };
    for (const Case& c : cases) {
        keys(c.script);
        const Result r = run({"--keys", "keys.txt"});
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(r.err.find_first_of(std::string("\x1b\x07\0\xEF\xFF", 5)), std::string::npos)
            << c.name << ": " << r.err;
    }
}

TEST_F(HeadlessProgram, AByteOrderMarkBeforeTheFirstLineIsSkipped) {
    keys(
        "\xEF\xBB\xBF"
        "1 q\n");
    const Result r = run({"--keys", "keys.txt", "--frames", "1"});
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(HeadlessProgram, AShotThatCannotBeWrittenFailsTheRun) {
    const Result r = run({"--frames", "2", "--shot", "1:no/such/dir/s.raw"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no/such/dir/s.raw"), std::string::npos) << r.err;
}

TEST_F(HeadlessProgram, AShotTheRunNeverReachesFailsTheRun) {
    keys("2 esc\n");
    const Result r = run({"--keys", "keys.txt", "--shot", "9:late.raw"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Program errormsg = NO ERRORS"), std::string::npos);
    EXPECT_NE(r.err.find("no shot of frame 9"), std::string::npos) << r.err;
}

// Frame numbers are read by value: leading zeros do not make a number too long.
TEST_F(HeadlessProgram, FrameNumbersMayHaveLeadingZeros) {
    keys("000000000002 q\n");
    const Result r = run({"--keys", "keys.txt", "--frames", "0000000001", "--trace", "t.csv",
                          "--shot", "00000000001:s.raw"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_trace("t.csv").size(), 2u * 8u);
    EXPECT_EQ(read_file(path("s.raw")).size(), 640u * 400u);
}

// A key script larger than 16 MiB, or a FIFO in its place, is refused at once (before,
// /dev/zero grew until the allocation failed and a FIFO blocked for ever).
TEST_F(HeadlessProgram, KeyScriptsThatCannotBeReadWholeAreRefused) {
    keys("1 q\n");
    ASSERT_EQ(truncate(path("keys.txt").c_str(), (16 << 20) + 1), 0) << std::strerror(errno);
    Result r = run({"--keys", "keys.txt"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("keys.txt: cannot read the key script: too large (16777217 bytes; at most "
                         "16777216 expected)"),
              std::string::npos)
        << r.err;
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    r = run({"--keys", "fifo"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("fifo: cannot read the key script: not an ordinary file"),
              std::string::npos)
        << r.err;
}

// A shot or a trace that cannot be written whole (the disk full) leaves an older file of
// its name as it was, and no part of the new one (before, the raw shot and the trace
// were written in place: the older file was lost and a part of the new one left). The limit
// reaches the program with SIGXFSZ at its default, which the program must ignore itself
// (before, the signal ended it without a report and left its temporary file).
TEST_F(HeadlessProgram, OutputsThatCannotBeWrittenWholeLeaveTheOlderFiles) {
    constexpr rlim_t kRoom = 100000;  // less than a shot of 640 x 400 or the trace
    write_file(path("s.raw"), "old shot");
    write_file(path("s.png"), "old picture");
    write_file(path("t.csv"), "old trace");
    const auto entries = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const auto before = entries();
    Result r = run({"--frames", "1", "--shot", "1:s.raw"}, kRoom);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("s.raw: cannot write"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(path("s.raw")), "old shot");
    r = run({"--frames", "1000", "--trace", "t.csv"}, kRoom);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("writing the trace failed"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(path("t.csv")), "old trace");
    EXPECT_EQ(entries(), before) << "no part of a new file is left";
    r = run({"--frames", "1000", "--trace", "new.csv"}, kRoom);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(entries(), before) << "a failed trace leaves no file";
}

// Outputs to a link to a device write the device and keep the link (before, the link was
// replaced by a regular file, and as root /dev/null itself would have been).
TEST_F(HeadlessProgram, OutputsToADeviceAreWrittenInPlace) {
    ASSERT_EQ(symlink("/dev/null", path("null.png").c_str()), 0);
    ASSERT_EQ(symlink("/dev/null", path("null.raw").c_str()), 0);
    ASSERT_EQ(symlink("/dev/null", path("null.csv").c_str()), 0);
    const Result r = run(
        {"--frames", "2", "--shot", "1:null.png", "--shot", "2:null.raw", "--trace", "null.csv"});
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* name : {"null.png", "null.raw", "null.csv"}) {
        struct stat info;
        ASSERT_EQ(lstat(path(name).c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << name;
    }
}

}  // namespace

// A state saved by a run, changed as each case says, then loaded: refused with status 2 and
// its message, nothing written.
struct BrokenState {
    const char* name;
    void (*change)(std::string* state);
    const char* message;
};

void PrintTo(const BrokenState& c, std::ostream* os) {
    *os << c.name;
}

const BrokenState kBrokenStates[] = {
    {"OneByteChanged", [](std::string* s) { (*s)[s->size() / 2] ^= 0x01; }, "checksum"},
    {"ChecksumChanged", [](std::string* s) { s->back() ^= 0x40; }, "checksum"},
    {"CutInHalf", [](std::string* s) { s->resize(s->size() / 2); }, "cut short"},
    {"CutInItsHeader", [](std::string* s) { s->resize(10); }, "cut short"},
    {"Empty", [](std::string* s) { s->clear(); }, "not a Tarvelix save state"},
    {"BytesPastItsEnd", [](std::string* s) { s->append("x"); }, "bytes past its end"},
    {"AnotherVersion", [](std::string* s) { (*s)[8] = 2; }, "version 2"},
    {"APicture",
     [](std::string* s) { *s = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(100, 'x'); },
     "not a Tarvelix save state"},
};

class BrokenStates : public HeadlessProgram, public ::testing::WithParamInterface<BrokenState> {};

TEST_P(BrokenStates, AreRefusedWithNothingWritten) {
    ASSERT_EQ(run({"17", "--frames", "20", "--save-state", "10:state"}).status, 0);
    std::string state = read_file(path("state"));
    ASSERT_GT(state.size(), 100u);
    GetParam().change(&state);
    write_file(path("state"), state);
    const Result r = run({"--load-state", "state", "--trace", "t.csv", "--shot", "12:s.png"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("tarvelix-headless: state: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(path("t.csv")));
    EXPECT_FALSE(std::filesystem::exists(path("s.png")));
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenStates, ::testing::ValuesIn(kBrokenStates),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HeadlessProgram, ALoadedStatePlaysOnWithItsFramesNumberedAsBefore) {
    keys("5 q\n12 w\n30 q\n");
    ASSERT_EQ(run({"25", "--keys", "keys.txt", "--frames", "40", "--trace", "whole.csv",
                   "--save-state", "12:state", "--save-state", "12:again", "--shot", "20:a.png"})
                  .status,
              0);
    EXPECT_EQ(read_file(path("state")), read_file(path("again")));
    const Result r = run({"--load-state", "state", "--keys", "keys.txt", "--frames", "40",
                          "--trace", "rest.csv", "--shot", "20:b.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<Row> whole = read_trace("whole.csv");
    const std::vector<Row> rest = read_trace("rest.csv");
    ASSERT_FALSE(rest.empty());
    EXPECT_EQ(rest.front().frame, 12);
    EXPECT_EQ(rest.back().frame, 41);
    EXPECT_EQ(read_file(path("rest.csv")).substr(read_file(path("rest.csv")).find('\n')),
              read_file(path("whole.csv")).substr(read_file(path("whole.csv")).find("\n12,")));
    EXPECT_EQ(read_file(path("a.png")), read_file(path("b.png")));
}

struct StateRefusal {
    const char* name;
    std::vector<std::string> arguments;
    const char* message;
};

void PrintTo(const StateRefusal& c, std::ostream* os) {
    *os << c.name;
}

const StateRefusal kStateRefusals[] = {
    {"AnArgumentBeside", {"17", "--load-state", "state"}, "the state names the game's argument"},
    {"AShotBefore", {"--load-state", "state", "--shot", "9:s.png"}, "frame 9 lies before"},
    {"AStateBefore", {"--load-state", "state", "--save-state", "3:t"}, "frame 3 lies before"},
    {"APictureBefore", {"--load-state", "state", "--picture", "5:p.png"}, "picture 5 was"},
    {"ATraceOverIt", {"--load-state", "state", "--trace", "state"}, "which it would overwrite"},
    {"ABadFrame", {"--save-state", "x:state"}, "--save-state wants N:FILE"},
    {"MissingFile", {"--load-state", "none"}, "none"},
};

class StateRefusals : public HeadlessProgram, public ::testing::WithParamInterface<StateRefusal> {};

TEST_P(StateRefusals, StopWithStatusTwo) {
    ASSERT_EQ(run({"17", "--frames", "20", "--save-state", "10:state"}).status, 0);
    const std::string state = read_file(path("state"));
    const Result r = run(GetParam().arguments);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    EXPECT_EQ(read_file(path("state")), state) << "the state is kept";
}

INSTANTIATE_TEST_SUITE_P(Cases, StateRefusals, ::testing::ValuesIn(kStateRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HeadlessProgram, AStateTheRunNeverReachesFailsTheRun) {
    const Result r = run({"--frames", "5", "--save-state", "9:state"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no state of frame 9"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(path("state")));
}
