// The runner played several times in one process, as a front end plays match after match:
// each game writes the trace and report of the golden case it replays, as the program does
// in a process of its own, and a save state loaded into a process that played another game
// plays on as in a fresh one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "runner/headless_run.h"
#include "runner/options.h"
#include "support/file_bytes.h"

namespace {

namespace fs = std::filesystem;
using test_files::read_file;

struct GameCase {
    const char* name;      // the golden case
    const char* argument;  // its argument, null for none
    long frames;           // its --frames, -1 for none
};

// Two games, then a third with another argument.
const GameCase kGames[] = {
    {"mode0-two-worms", nullptr, -1},
    {"mode1-seven-worms", "17", 450},
    {"mode3-eight-worms", "38", -1},
};

class GamesInOneProcess : public ::testing::Test {
  protected:
    void SetUp() override {
        char scratch[] = "/tmp/tarvelix-games-XXXXXX";
        ASSERT_NE(mkdtemp(scratch), nullptr);
        scratch_ = scratch;
        started_in_ = fs::current_path();
        fs::current_path(TARVELIX_DATA_FILES);
    }
    void TearDown() override {
        fs::current_path(started_in_);
        std::error_code ignored;
        fs::remove_all(scratch_, ignored);
    }

    static std::string golden(const GameCase& c, const char* file) {
        return std::string(TARVELIX_GOLDEN_CASES) + "/" + c.name + "/" + file;
    }

    runner::Options options_for(const GameCase& c, const std::string& trace) const {
        runner::Options options;
        options.has_game_argument = c.argument != nullptr;
        if (c.argument != nullptr) options.game_argument = c.argument;
        options.keys_file = golden(c, "script.keys");
        options.frames = c.frames;
        options.trace_file = trace;
        return options;
    }

    // Plays options in this process: the exit status, and standard output in *report.
    static int play(const runner::Options& options, std::string* report) {
        std::string error;
        if (!runner::prepare_run(options, &error)) {
            ADD_FAILURE() << error;
            return -1;
        }
        testing::internal::CaptureStdout();
        const int status = runner::play_run(options, runner::FrontEnd());
        *report = testing::internal::GetCapturedStdout();
        return status;
    }

    std::string scratch_;
    fs::path started_in_;
};

TEST_F(GamesInOneProcess, EachGameWritesWhatItsOwnProcessWrites) {
    for (const GameCase& c : kGames) {
        SCOPED_TRACE(c.name);
        const std::string trace = scratch_ + "/" + c.name + ".csv";
        std::string report;
        EXPECT_EQ(play(options_for(c, trace), &report), 0);
        EXPECT_EQ(report, read_file(golden(c, "report.txt")));
        EXPECT_TRUE(read_file(trace) == read_file(golden(c, "trace.csv")))
            << "the trace differs from " << golden(c, "trace.csv");
    }
}

TEST_F(GamesInOneProcess, AStateLoadedAfterAnotherGamePlaysOnAsInAFreshProcess) {
    const GameCase& saved = kGames[1];
    runner::Options saving = options_for(saved, scratch_ + "/whole.csv");
    const long frame = 230;  // three worms died in the frame before
    saving.save_states.push_back({frame, scratch_ + "/state"});
    std::string report;
    ASSERT_EQ(play(saving, &report), 0);

    // Another game in between leaves the library and the machine as it ended them.
    std::string other_report;
    ASSERT_EQ(play(options_for(kGames[2], scratch_ + "/other.csv"), &other_report), 0);

    runner::Options loading = options_for(saved, scratch_ + "/rest.csv");
    loading.has_game_argument = false;
    loading.game_argument.clear();
    loading.load_state_file = scratch_ + "/state";
    std::string rest_report;
    ASSERT_EQ(play(loading, &rest_report), 0);

    const std::string whole = read_file(scratch_ + "/whole.csv");
    const std::string rest = read_file(scratch_ + "/rest.csv");
    const std::string header = whole.substr(0, whole.find('\n') + 1);
    const std::size_t rows_from = whole.find("\n" + std::to_string(frame) + ",") + 1;
    ASSERT_NE(rows_from, 0u);
    EXPECT_TRUE(rest == header + whole.substr(rows_from))
        << "the rows from frame " << frame << " on differ";
    EXPECT_EQ(rest_report, report.substr(report.find('\n') + 1));
}

}  // namespace
