// golden-check as the suite uses it, on a golden folder of its own in a scratch directory:
// golden files written by --update, a run that matches them, a trace line, a pixel and a
// stale file changed by hand and found, and the README pictures' comparison.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/png_pictures.h"
#include "support/file_bytes.h"

namespace {

using test_files::read_file;
using test_files::write_file;

// The status stays -1 unless the child exited by itself, so a crash can't pass for an exit status
// that a test expects.
struct Result {
    int status = -1;
    std::string out;
};

// Each test works in a fresh scratch directory, so a golden file changed in one test can't reach
// another. The tool runs as a separate process, and the tests judge it by its exit status, its
// output and the files it leaves.
class GoldenCheck : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/tarvelix-golden-check-XXXXXX";
        // mkdtemp writes the final name over the X's, so name has to be a writable array and is
        // copied to dir_ only afterwards.
        ASSERT_NE(mkdtemp(name), nullptr);
        dir_ = name;
        std::filesystem::create_directories(path("golden/tiny"));
        // Two worms for 40 frames; worm 0 turns left twice, so its trail bends.
        write_file(path("golden/cases.txt"), std::string("# a small case\ntiny - 40 f0 f20 p25\n"));
        write_file(path("golden/tiny/script.keys"), std::string("3 q\n4 q\n"));
    }
    void TearDown() override {
        // The overload with an error code doesn't throw, so a failed removal can't end the test
        // run.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    // Forks and executes the tool, waits for it, then returns its exit status with both output
    // streams as one text. The arguments come by value because execv wants pointers to modifiable
    // characters, and those point straight into this copy.
    Result golden_check(std::vector<std::string> arguments) {
        const std::string out = path("check.out");
        Result result;
        const pid_t child = fork();
        if (child == 0) {
            const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // _exit leaves the forked copy without running the test program's exit handlers or
            // flushing its buffers a second time. 126 means that the output file could not be
            // opened, 127 that execv returned, which it does only on failure.
            if (fd < 0) _exit(126);
            // Both descriptors share one file position, so errors and normal output follow each
            // other instead of overwriting.
            dup2(fd, 1);
            dup2(fd, 2);
            std::vector<char*> argv = {const_cast<char*>(TARVELIX_GOLDEN_CHECK)};
            for (auto& a : arguments) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = read_file(out);
        std::remove(out.c_str());
        return result;
    }

    // Runs the "case" command with the same folders each time, so a test switches between
    // comparing and rewriting the golden files by the flag alone.
    Result check_case(bool update) {
        std::vector<std::string> arguments = {
            "case",   "--golden",          path("golden"), "--program", TARVELIX_HEADLESS_PROGRAM,
            "--data", TARVELIX_DATA_FILES, "--out",        path("out")};
        if (update) arguments.push_back("--update");
        return golden_check(arguments);
    }

    std::string dir_;
};

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(GoldenCheck, FindsWhatChangedInTheGoldenFilesAndUpdatesThem) {
    // The folder holds only the case list and the script at this point, so the first update has to
    // report each golden file as new.
    const Result created = check_case(true);
    ASSERT_EQ(created.status, 0) << created.out;
    // The case line gives three of the names: f0 and f20 are the frames, p25 the picture. The
    // report and the trace make five files.
    for (const char* file :
         {"report.txt", "trace.csv", "frame-0000.png", "frame-0020.png", "picture-0025.png"}) {
        EXPECT_TRUE(contains(created.out, std::string("tiny: ") + file + ": new")) << created.out;
    }
    const Result matching = check_case(false);
    EXPECT_EQ(matching.status, 0) << matching.out;
    EXPECT_TRUE(contains(matching.out, "tiny: all 5 files match")) << matching.out;
    EXPECT_FALSE(std::filesystem::exists(path("out/tiny")));
    EXPECT_TRUE(contains(read_file(path("golden/tiny/report.txt")), "NO ERRORS"));

    // A trace line, one pixel of frame 20 and a file of no picture the case saves.
    std::string trace = read_file(path("golden/tiny/trace.csv"));
    // The leading newline ties the match to the start of a line; without it, "17,0," would match
    // too.
    const std::string row = "\n7,0,";
    const auto at = trace.find(row);
    ASSERT_NE(at, std::string::npos);
    // The new text is as long as the old and keeps the newline, so exactly one line changes and
    // the line count stays the same.
    trace.replace(at, row.size(), "\n7,9,");
    write_file(path("golden/tiny/trace.csv"), trace);
    png_pictures::Picture frame;
    std::string error;
    ASSERT_TRUE(png_pictures::read_png(path("golden/tiny/frame-0020.png"), &frame, &error));
    // Pixels are stored row by row, so this is column 300 of row 5. Flipping the lowest bit
    // changes the value whatever it was.
    frame.pixels[5 * frame.width + 300] ^= 1;
    ASSERT_TRUE(png_pictures::write_png(path("golden/tiny/frame-0020.png"), frame, &error));
    write_file(path("golden/tiny/frame-0099.png"), std::string("old"));

    const Result differing = check_case(false);
    EXPECT_EQ(differing.status, 1);
    // The trace's line 1 is its header: frame 7's worm 0 is on line 1 + 6 x 8 + 1.
    EXPECT_TRUE(contains(differing.out,
                         "trace.csv differs from its golden file: line 50 "
                         "differs:\n  expected '7,9,"))
        << differing.out;
    // Eight lines a frame make 328 lines for 41 frames, and the header makes 329.
    EXPECT_TRUE(contains(differing.out, "1 of 329 lines differ")) << differing.out;
    EXPECT_TRUE(contains(differing.out,
                         "frame-0020.png differs from its golden file: 1 pixel(s) "
                         "differ; the first at (300, 5)"))
        << differing.out;
    EXPECT_TRUE(contains(differing.out, "frame-0099.png is no file this case writes"))
        << differing.out;
    // After a difference the tool has to keep its evidence and print where it is: three pictures
    // for the changed frame, and the run's own trace.
    for (const char* file : {"out/tiny/frame-0020-actual.png", "out/tiny/frame-0020-expected.png",
                             "out/tiny/frame-0020-difference.png", "out/tiny/run/trace.csv"}) {
        EXPECT_TRUE(contains(differing.out, path(file))) << file << "\n" << differing.out;
        EXPECT_TRUE(std::filesystem::exists(path(file))) << file;
    }
    // Frame 0 still matches, so the output must not mention it.
    EXPECT_FALSE(contains(differing.out, "frame-0000")) << differing.out;

    // An update names just the files it changes, with the reason for each, and removes the stale
    // one. The report didn't change, so it isn't named.
    const Result updated = check_case(true);
    EXPECT_EQ(updated.status, 0) << updated.out;
    EXPECT_TRUE(contains(updated.out, "tiny: trace.csv: line 50 differs")) << updated.out;
    EXPECT_TRUE(contains(updated.out, "tiny: frame-0020.png: 1 pixel(s) differ")) << updated.out;
    EXPECT_TRUE(contains(updated.out, "tiny: frame-0099.png: removed")) << updated.out;
    EXPECT_FALSE(contains(updated.out, "report.txt")) << updated.out;
    // The update must leave a folder that passes, and a second update must find nothing to do.
    EXPECT_EQ(check_case(false).status, 0);
    EXPECT_TRUE(contains(check_case(true).out, "tiny: unchanged"));
}

TEST_F(GoldenCheck, ReportsARunThatFails) {
    // A shot of a frame past the run's end makes tarvelix-headless refuse the run.
    write_file(path("golden/cases.txt"), std::string("tiny - 40 f99\n"));
    // Two statuses are in play: the tool itself exits with 1, while the status 2 of the program it
    // ran appears only in the text, along with that program's message.
    const Result r = check_case(false);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.out, "tiny: the run failed (exit status 2)")) << r.out;
    EXPECT_TRUE(contains(r.out, "shot of frame 99")) << r.out;
}

TEST_F(GoldenCheck, ComparesThePicturesADrawingScriptMakes) {
    png_pictures::Picture picture;
    picture.width = 3;
    picture.height = 2;
    picture.pixels = {0, 1, 2, 3, 4, 5};
    // 768 bytes are 256 colours of three components.
    picture.palette.assign(768, 9);
    std::string error;
    std::filesystem::create_directories(path("expected"));
    ASSERT_TRUE(png_pictures::write_png(path("expected/same.png"), picture, &error));
    // Three situations come from one picture: same.png is expected and drawn, undrawn.png is
    // expected but not drawn, and extra.png is drawn but not expected.
    ASSERT_TRUE(png_pictures::write_png(path("expected/undrawn.png"), picture, &error));
    // The script is called with the build folder and the folder to draw into.
    write_file(path("draw"), "#!/bin/sh\ncp " + path("expected/same.png") +
                                 " \"$2\"/same.png\ncp " + path("expected/same.png") +
                                 " \"$2\"/extra.png\n");
    // The script is started as a program, so it needs the execute bit.
    ASSERT_EQ(chmod(path("draw").c_str(), 0755), 0);
    const std::vector<std::string> arguments = {"pictures",       "--draw", path("draw"),
                                                "--build",        dir_,     "--expected",
                                                path("expected"), "--out",  path("out")};
    const Result r = golden_check(arguments);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.out, path("expected/undrawn.png") +
                                    " differs from what scripts/make-pictures makes: the script "
                                    "drew no undrawn.png"))
        << r.out;
    EXPECT_TRUE(contains(r.out, "no golden file " + path("expected/extra.png"))) << r.out;
    EXPECT_FALSE(contains(r.out, "same.png differs")) << r.out;

    // With undrawn.png gone and the script no longer drawing extra.png, both sides hold just
    // same.png. The same arguments must now pass and leave no output folder, not even one from the
    // failing run before.
    std::filesystem::remove(path("expected/undrawn.png"));
    write_file(path("draw"), "#!/bin/sh\ncp " + path("expected/same.png") + " \"$2\"/same.png\n");
    const Result matching = golden_check(arguments);
    EXPECT_EQ(matching.status, 0) << matching.out;
    EXPECT_FALSE(std::filesystem::exists(path("out")));

    // The script's own exit status 3 must become the tool's 1, and what it wrote to the error
    // stream must reach the tool's output.
    write_file(path("draw"), std::string("#!/bin/sh\necho cannot draw >&2\nexit 3\n"));
    const Result failing = golden_check(arguments);
    EXPECT_EQ(failing.status, 1);
    EXPECT_TRUE(contains(failing.out, "cannot draw")) << failing.out;
}

}  // namespace
