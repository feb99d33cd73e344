// Recordings: the key script lines as they are written, the opening comment, the Escape that
// completes every recording, and write failures reported.
#include "frontend/recording.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "runner/key_script.h"
#include "support/file_bytes.h"

namespace frontend {
namespace {

using Keys = std::vector<std::uint8_t>;

// Gives the tests that use it a fresh directory of their own, so runs side by side cannot touch
// one another's files. path_ is just a name at first: no file exists there until open_recording or
// the test itself creates it.
class RecordingFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the six X's in place, so the template has to be a writable array, not
        // a pointer to a literal.
        char scratch[] = "/tmp/tarvelix-recording-XXXXXX";
        ASSERT_NE(mkdtemp(scratch), nullptr);
        scratch_ = scratch;
        path_ = scratch_ + "/game.keys";
    }
    void TearDown() override {
        // The overload with an error code reports a failed removal there, so a cleanup problem
        // does not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(scratch_, ignored);
    }
    std::string scratch_;
    std::string path_;
};

TEST(KeyScriptLine, EveryCodeHasAToken) {
    // The frame number leads, then one token per key. A space (32) would read as a separator and
    // '#' (35) begins a numbered token, so both are written as numbers, like the unprintable 132
    // and 0; 27 has its own word, esc.
    EXPECT_EQ(key_script_line(12, {'q', 'x', 27, '#', ' ', 132, 0, '1', '\''}),
              "12 q x esc #35 #32 #132 #0 1 '\n");
}

TEST(KeyScriptLine, ParsesBackToTheSameKeys) {
    Keys all;
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
    // end.
    for (int code = 0; code < 256; ++code) all.push_back(static_cast<std::uint8_t>(code));
    runner::KeyScript script;
    std::string error;
    ASSERT_TRUE(runner::parse_key_script(key_script_line(7, all), "line", &script, &error))
        << error;
    // Checked before the lookup below, since indexing a map with a missing frame would add an
    // empty entry.
    ASSERT_EQ(script.size(), 1u);
    EXPECT_EQ(script[7], all);
}

TEST_F(RecordingFile, HoldsTheFramesWithKeysAndEndsWithEscape) {
    Recording recording;
    std::string error;
    ASSERT_TRUE(open_recording(path_, "17", &recording, &error)) << error;
    record_frame(&recording, 3, {'q'});
    // A frame without keys leaves no line, so the file goes from 3 straight to 9.
    record_frame(&recording, 4, {});
    record_frame(&recording, 9, {'z', 'w'});
    // Written as the game goes: all there before the end.
    EXPECT_EQ(test_files::read_file(path_),
              "# Keys recorded by tarvelix, by the game's keyboard reads. Replay:\n"
              "# tarvelix-headless 17 --keys FILE, or tarvelix 17 --replay FILE\n"
              "3 q\n9 z w\n");
    // The last key recorded is a w in frame 9, not an Escape, so finishing at frame 12 adds "12
    // esc".
    ASSERT_TRUE(finish_recording(&recording, 12, &error)) << error;
    runner::KeyScript script;
    ASSERT_TRUE(runner::load_key_script(path_, &script, &error)) << error;
    EXPECT_EQ(script, (runner::KeyScript{{3, {'q'}}, {9, {'z', 'w'}}, {12, {27}}}));
}

TEST_F(RecordingFile, EscapeReadInTheLastFrameIsNotAddedAgain) {
    Recording recording;
    std::string error;
    // Without an argument the two replay commands in the opening comment simply leave it out.
    ASSERT_TRUE(open_recording(path_, nullptr, &recording, &error)) << error;
    record_frame(&recording, 5, {'q', 27});
    // Frame 5 is both the last frame and the one whose keys hold 27, so no second Escape is
    // written.
    ASSERT_TRUE(finish_recording(&recording, 5, &error)) << error;
    EXPECT_EQ(test_files::read_file(path_),
              "# Keys recorded by tarvelix, by the game's keyboard reads. Replay:\n"
              "# tarvelix-headless --keys FILE, or tarvelix --replay FILE\n"
              "5 q esc\n");
}

TEST_F(RecordingFile, EscapeOfAnEarlierFrameDoesNotCompleteIt) {
    Recording recording;
    std::string error;
    // An argument with a space in it is not copied into the replay commands; the placeholder ARG
    // stands there instead.
    ASSERT_TRUE(open_recording(path_, "a b", &recording, &error)) << error;
    record_frame(&recording, 5, {27});
    record_frame(&recording, 6, {'q'});
    // The Escape belongs to frame 5 but the game ends at 6, so one is still added. Frame 6's line
    // is already written, which is why the Escape gets a second line for the same frame.
    ASSERT_TRUE(finish_recording(&recording, 6, &error)) << error;
    EXPECT_EQ(test_files::read_file(path_),
              "# Keys recorded by tarvelix, by the game's keyboard reads. Replay:\n"
              "# tarvelix-headless ARG --keys FILE, or tarvelix ARG --replay FILE\n"
              "5 esc\n6 q\n6 esc\n");
}

TEST_F(RecordingFile, CutDropsTheFramesFromThereOnAndGoesOnWritingAfterTheRest) {
    const std::string header =
        "# Keys recorded by tarvelix, by the game's keyboard reads. Replay:\n"
        "# tarvelix-headless --keys FILE, or tarvelix --replay FILE\n";
    Recording recording;
    std::string error;
    ASSERT_TRUE(open_recording(path_, nullptr, &recording, &error)) << error;
    record_frame(&recording, 3, {'q'});
    record_frame(&recording, 5, {27});
    record_frame(&recording, 9, {'z', 'w'});
    // The cut includes the frame it names: 5 goes along with 9, and 3 stays.
    cut_recording(&recording, 5);
    EXPECT_EQ(test_files::read_file(path_), header + "3 q\n");
    cut_recording(&recording, 7);  // nothing from there on: nothing cut
    // The new line must land right behind "3 q". A write position left at the old end would put a
    // gap of zero bytes before it.
    record_frame(&recording, 6, {'x'});
    EXPECT_EQ(test_files::read_file(path_), header + "3 q\n6 x\n");
    // The Escape of the frame cut away no longer completes the recording.
    ASSERT_TRUE(finish_recording(&recording, 5, &error)) << error;
    // Frame 5 is the number the cut Escape had, so a leftover memory of it would show as a missing
    // "5 esc".
    EXPECT_EQ(test_files::read_file(path_), header + "3 q\n6 x\n5 esc\n");
}

TEST_F(RecordingFile, CutToTheStartLeavesTheOpeningComment) {
    Recording recording;
    std::string error;
    ASSERT_TRUE(open_recording(path_, "17", &recording, &error)) << error;
    record_frame(&recording, 1, {'q'});
    record_frame(&recording, 2, {27});
    // Frames 1 and 2 both go, and with them the Escape of frame 2, so finishing at 4 has to write
    // its own.
    cut_recording(&recording, 0);
    record_frame(&recording, 4, {'c'});
    ASSERT_TRUE(finish_recording(&recording, 4, &error)) << error;
    EXPECT_EQ(test_files::read_file(path_),
              "# Keys recorded by tarvelix, by the game's keyboard reads. Replay:\n"
              "# tarvelix-headless 17 --keys FILE, or tarvelix 17 --replay FILE\n"
              "4 c\n4 esc\n");
}

TEST_F(RecordingFile, UnwritableFileIsRefusedAtOnce) {
    Recording recording;
    std::string error;
    EXPECT_FALSE(open_recording(scratch_ + "/no/such/folder.keys", "1", &recording, &error));
    EXPECT_EQ(error, "cannot write the recording: " + scratch_ +
                         "/no/such/folder.keys: cannot create: No such file or directory");
}

TEST_F(RecordingFile, FailedWriteIsReportedAtTheEnd) {
    Recording recording;
    std::string error;
    // /dev/full takes the open and refuses every write.
    EXPECT_FALSE(open_recording("/dev/full", "1", &recording, &error));
    EXPECT_EQ(error,
              "cannot write the recording: /dev/full: cannot write: No space left on device");
}

// Runs open_recording in a child process under a file size limit of limit bytes (a full disk
// as the program sees it), stopped after two seconds: whether it opened, or "hung".
std::string open_in_child(const std::string& path, rlim_t limit) {
    // The size limit, the ignored signal and the alarm belong to the process, so a child keeps
    // them away from the other tests.
    const pid_t child = fork();
    if (child == 0) {
        alarm(2);
        // Going over the size limit raises SIGXFSZ, which kills by default; ignored, the write
        // fails with an error that open_recording can report.
        signal(SIGXFSZ, SIG_IGN);
        const struct rlimit room = {limit, limit};
        if (limit != RLIM_INFINITY) setrlimit(RLIMIT_FSIZE, &room);
        Recording recording;
        std::string error;
        // _exit skips the exit handlers and buffered output the child inherited from the test
        // program.
        _exit(open_recording(path, "17", &recording, &error) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // An alarm nobody handles kills the child, so death by SIGALRM means the open was still
    // waiting.
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) return "hung";
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "opened" : "refused";
}

// Before, the open emptied the older recording before writing anything, and waited for ever
// for a reader of a FIFO.
TEST_F(RecordingFile, AFailedStartKeepsTheOlderRecordingAndNeverWaits) {
    test_files::write_file(path_, "1 q\n");
    // With a limit of 0 not one byte fits in a file, so the opening comment fails while the older
    // recording must survive.
    EXPECT_EQ(open_in_child(path_, 0), "refused");
    EXPECT_EQ(test_files::read_file(path_), "1 q\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch_),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary file is left";
    const std::string fifo = scratch_ + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A plain open of a FIFO for writing blocks until a reader comes. The child tries it first, so
    // that a wait shows up as "hung" before the same call runs in this process.
    EXPECT_EQ(open_in_child(fifo, RLIM_INFINITY), "refused");
    Recording recording;
    std::string error;
    EXPECT_FALSE(open_recording(fifo, "17", &recording, &error));
    EXPECT_EQ(error,
              "cannot write the recording: " + fifo + ": cannot write: nothing reads this FIFO");
}

TEST_F(RecordingFile, ARecordingReplacesTheOlderOneOnceStarted) {
    test_files::write_file(path_, "1 q\n");
    Recording recording;
    std::string error;
    ASSERT_TRUE(open_recording(path_, "17", &recording, &error)) << error;
    const std::string started = test_files::read_file(path_);
    // rfind from position 0 can match at the start alone, which makes this a prefix test: the
    // older "1 q" is gone.
    EXPECT_EQ(started.rfind("# Keys recorded by tarvelix", 0), 0u) << started;
    record_frame(&recording, 2, {'q'});
    EXPECT_EQ(test_files::read_file(path_), started + "2 q\n") << "each frame is written at once";
    EXPECT_TRUE(finish_recording(&recording, 3, &error)) << error;
}

TEST_F(RecordingFile, WriteFailingDuringTheGameIsReportedAtTheEnd) {
    Recording recording;
    std::string error;
    ASSERT_TRUE(open_recording(path_, "1", &recording, &error)) << error;
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    // Puts /dev/full behind the recording's own descriptor number, so later writes fail although
    // the open succeeded.
    ASSERT_EQ(dup2(full, recording.handle), recording.handle);
    close(full);
    // Nothing is returned here; the failure comes out of finish_recording, under the path the
    // recording was opened with.
    record_frame(&recording, 2, {'q'});
    EXPECT_FALSE(finish_recording(&recording, 3, &error));
    EXPECT_EQ(error, path_ + ": the recording could not be written: No space left on device");
}

}  // namespace
}  // namespace frontend
