// Computer worms in whole games on the headless machine: a few rounds of each level and
// number of worms against worms that steer at random and unsteered worms (bench/bots plays a
// thousand), and games with bots that play the same every time and replay from their keys
// alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bot_trials.h"
#include "bots/bots.h"
#include "runner/headless_run.h"
#include "runner/key_script.h"
#include "runner/options.h"
#include "support/file_bytes.h"

namespace {

namespace fs = std::filesystem;
using bots::Level;
using test_files::read_file;

// Runs in the folder of the data files, with a scratch folder for outputs.
class InDataFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        char scratch[] = "/tmp/tarvelix-bots-XXXXXX";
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

    std::string scratch_;
    fs::path started_in_;
};

struct TrialCase {
    Level level;
    int worms;
    bot_trials::Opponents opponents;
    double least_share;  // of the pairs in which the computer worm lives longer
};

std::string name_of(const TrialCase& c) {
    return std::string(bots::level_name(c.level)) + "_" + std::to_string(c.worms) + "worms_" +
           (c.opponents == bot_trials::Opponents::kRandom ? "random" : "unsteered");
}

void PrintTo(const TrialCase& c, std::ostream* os) {
    *os << name_of(c);
}

constexpr auto kRandom = bot_trials::Opponents::kRandom;
constexpr auto kUnsteered = bot_trials::Opponents::kUnsteered;
constexpr int kRounds = 16;  // two rounds from each start place of eight worms

// Easy looks only ten frames ahead and loses a round now and then among eight.
const TrialCase kTrialCases[] = {
    {Level::kEasy, 2, kRandom, 0.8},      {Level::kEasy, 8, kRandom, 0.75},
    {Level::kEasy, 4, kUnsteered, 0.8},   {Level::kNormal, 4, kRandom, 0.9},
    {Level::kNormal, 8, kUnsteered, 0.9}, {Level::kHard, 2, kRandom, 0.9},
    {Level::kHard, 4, kRandom, 0.9},      {Level::kHard, 8, kRandom, 0.9},
    {Level::kHard, 2, kUnsteered, 0.9},   {Level::kHard, 8, kUnsteered, 0.9},
};

class BotTrials : public InDataFolder, public ::testing::WithParamInterface<TrialCase> {};

TEST_P(BotTrials, TheComputerWormOutlivesTheOthers) {
    bot_trials::TrialSettings settings;
    settings.level = GetParam().level;
    settings.worms = GetParam().worms;
    settings.opponents = GetParam().opponents;
    settings.rounds = kRounds;
    testing::internal::CaptureStdout();
    const bot_trials::TrialResult result = bot_trials::play_trials(settings);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(result.rounds, kRounds);
    EXPECT_EQ(result.pairs, static_cast<long>(kRounds) * (GetParam().worms - 1));
    EXPECT_GE(static_cast<double>(result.pairs_won), GetParam().least_share * result.pairs)
        << result.pairs_won << " of " << result.pairs;
}

INSTANTIATE_TEST_SUITE_P(Table, BotTrials, ::testing::ValuesIn(kTrialCases),
                         [](const auto& info) { return name_of(info.param); });

// An unsteered worm heading into the border loses every round against a worm that turns.
TEST_F(InDataFolder, UnsteeredWormsLoseToEveryLevel) {
    for (const Level level : {Level::kEasy, Level::kNormal, Level::kHard}) {
        bot_trials::TrialSettings settings;
        settings.level = level;
        settings.worms = 2;
        settings.opponents = kUnsteered;
        settings.rounds = 4;
        testing::internal::CaptureStdout();
        const bot_trials::TrialResult result = bot_trials::play_trials(settings);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(result.rounds_last_standing, 4) << bots::level_name(level);
    }
}

// A game of bots of every level as tarvelix-headless plays it: eight worms, one unsteered.
runner::Options bot_game(const std::string& trace) {
    runner::Options options;
    options.has_game_argument = true;
    options.game_argument = "08";
    options.frames = 1500;
    options.trace_file = trace;
    std::string error;
    options.bots = bots::parse_seats("1,2,3:normal,4:easy,5:hard,6,7:normal", error);
    return options;
}

int play(const runner::Options& options) {
    std::string error;
    if (!runner::prepare_run(options, &error)) {
        ADD_FAILURE() << error;
        return -1;
    }
    testing::internal::CaptureStdout();
    const int status = runner::play_run(options, runner::FrontEnd());
    testing::internal::GetCapturedStdout();
    return status;
}

struct Row {
    long frame;
    int worm;
    double dir;
};

std::vector<Row> rows_of(const std::string& trace) {
    std::vector<Row> rows;
    std::istringstream lines(trace);
    std::string line;
    std::getline(lines, line);  // the header
    while (std::getline(lines, line)) {
        Row row{};
        char x[32], y[32];
        int ix, iy;
        if (std::sscanf(line.c_str(), "%ld,%d,%31[^,],%31[^,],%d,%d,%lf", &row.frame, &row.worm, x,
                        y, &ix, &iy, &row.dir) == 7) {
            rows.push_back(row);
        }
    }
    return rows;
}

// The keys a trace shows: a worm whose heading is a turn step more in frame n + 1 than in
// frame n was turned by its right key in frame n, a step less by its left key. Where a round
// starts the headings are set anew and may differ by a step too: a key in a round's last
// frame is spent by the new round's start places, so that none is wrong there either.
std::string keys_from(const std::string& trace) {
    static const char* const kTokens[kPlayers][2] = {{"q", "w"}, {"z", "x"}, {"c", "v"},
                                                     {"n", "m"}, {"k", "l"}, {"#132", "'"},
                                                     {"1", "2"}, {"8", "9"}};
    const std::vector<Row> rows = rows_of(trace);
    std::map<long, std::string> keys;
    for (std::size_t i = 0; i + kPlayers < rows.size(); ++i) {
        const Row& now = rows[i];
        const Row& next = rows[i + kPlayers];
        const double turn = next.dir - now.dir;
        if (turn == 0.125) keys[now.frame] += std::string(" ") + kTokens[now.worm][1];
        if (turn == -0.125) keys[now.frame] += std::string(" ") + kTokens[now.worm][0];
    }
    std::string script;
    for (const auto& [frame, tokens] : keys) script += std::to_string(frame) + tokens + "\n";
    return script;
}

TEST_F(InDataFolder, AGameWithBotsPlaysTheSameEveryTimeAndReplaysFromItsKeys) {
    const std::string first = scratch_ + "/first.csv";
    const std::string second = scratch_ + "/second.csv";
    ASSERT_EQ(play(bot_game(first)), 0);
    ASSERT_EQ(play(bot_game(second)), 0);
    const std::string trace = read_file(first);
    ASSERT_FALSE(trace.empty());
    EXPECT_TRUE(trace == read_file(second)) << "two games with the same bots differ";

    const std::string script = keys_from(trace);
    EXPECT_GT(std::count(script.begin(), script.end(), '\n'), 100) << "the bots hardly turned";
    test_files::write_file(scratch_ + "/bots.keys", script);
    runner::Options replay = bot_game(scratch_ + "/replay.csv");
    replay.bots.clear();
    replay.keys_file = scratch_ + "/bots.keys";
    ASSERT_EQ(play(replay), 0);
    EXPECT_TRUE(read_file(scratch_ + "/replay.csv") == trace)
        << "the bots' keys typed from a script play another game";
}

TEST_F(InDataFolder, ABotOfAWormNotInTheGameIsRefused) {
    runner::Options options = bot_game("");
    options.game_argument = "06";
    std::string error;
    EXPECT_FALSE(runner::prepare_run(options, &error));
    EXPECT_EQ(error, "--bots names worm 7, but the game has 6 worms");
    options.game_argument = "07";
    EXPECT_TRUE(runner::prepare_run(options, &error)) << error;
}

TEST(BotOptions, TheRunnerReadsTheList) {
    const char* argv[] = {"tarvelix-headless", "--bots", "2,4:easy", "05"};
    runner::Options options;
    std::string error;
    ASSERT_TRUE(runner::parse_options(4, argv, &options, &error)) << error;
    ASSERT_EQ(options.bots.size(), 2u);
    EXPECT_EQ(options.bots[0].worm, 2);
    EXPECT_EQ(options.bots[0].level, Level::kHard);
    EXPECT_EQ(options.bots[1].worm, 4);
    EXPECT_EQ(options.bots[1].level, Level::kEasy);
    EXPECT_EQ(options.game_argument, "05");
}

}  // namespace
