// The computer worms' table: for each level and number of worms, over many rounds, how often
// the computer worm outlives a worm that steers at random and one that is not steered; how
// each level fares against each other one; and what steering eight computer worms costs per
// frame beside the game's own frame. Run from the folder of the game's data files (bench/bots
// does); exits 1 when the hard level misses its goals: outliving a random worm in 90% of the
// pairs, and under 50 us a frame for eight.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bot_trials.h"

namespace {

// Prints three Markdown tables from rounds run by bot_trials::play_trials and turns two of the
// measurements into the exit status. Each trial is described by a settings object and returns
// counts and times, which become percentages or microseconds here. goals_met starts true and can
// only be cleared, by the first table or the last, so the verdict waits until the trials are done.
// The duels in the middle table do not affect it.
constexpr int kWormCounts[] = {2, 4, 8};
constexpr bots::Level kLevels[] = {bots::Level::kEasy, bots::Level::kNormal, bots::Level::kHard};
constexpr double kGoalShare = 0.90;
constexpr double kGoalMicroseconds = 50.0;
constexpr long kCostFrames = 20000;

// Gives 0 for an empty whole instead of dividing by zero. It also serves as a plain mean, as for
// frames lived per round, so the result can exceed 1.
double share(long part, long whole) {
    return whole == 0 ? 0.0 : static_cast<double>(part) / static_cast<double>(whole);
}

struct Row {
    double against_random;
    double against_unsteered;
};

// Plays two trials that differ only in the opponents. A round yields one pair per other worm, so
// 1000 rounds of 8 worms make 7000 pairs; with 2 worms the pair and last-standing shares are
// equal.
Row play_row(bots::Level level, int worms, int rounds) {
    bot_trials::TrialSettings settings;
    settings.level = level;
    settings.worms = worms;
    settings.rounds = rounds;
    settings.opponents = bot_trials::Opponents::kRandom;
    const bot_trials::TrialResult random = bot_trials::play_trials(settings);
    settings.opponents = bot_trials::Opponents::kUnsteered;
    const bot_trials::TrialResult unsteered = bot_trials::play_trials(settings);
    std::printf("| %-6s | %d | %5.1f%% | %5.1f%% | %5.1f%% | %5.1f%% | %6.0f |\n",
                bots::level_name(level), worms, 100 * share(random.pairs_won, random.pairs),
                100 * share(random.rounds_last_standing, random.rounds),
                100 * share(unsteered.pairs_won, unsteered.pairs),
                100 * share(unsteered.rounds_last_standing, unsteered.rounds),
                share(random.bot_frames_lived, random.rounds));
    // Shows each row as soon as it is ready, even when the output goes to a file or pipe.
    std::fflush(stdout);
    return {share(random.pairs_won, random.pairs), share(unsteered.pairs_won, unsteered.pairs)};
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 1000;
    // atoi gives 0 for text that is no number, so that is refused here too. Status 2 keeps wrong
    // usage apart from missed goals.
    if (rounds < 1) {
        std::fprintf(stderr, "usage: tarvelix_bot_table [ROUNDS]\n");
        return 2;
    }
    std::printf(
        "%d rounds per row, 640 x 400; the computer worm takes each start place in turn.\n\n",
        rounds);
    std::printf(
        "| Level | Worms | Outlives a random worm | Last standing (random) | Outlives an unsteered "
        "worm | Last standing (unsteered) | Frames lived (random) "
        "|\n|---|---|---|---|---|---|---|\n");
    bool goals_met = true;
    for (const bots::Level level : kLevels) {
        for (const int worms : kWormCounts) {
            const Row row = play_row(level, worms, rounds);
            // The hard level must reach the goal at each worm count, not on average; a share of
            // exactly 0.90 passes.
            if (level == bots::Level::kHard && row.against_random < kGoalShare) goals_met = false;
        }
    }
    // A tenth of the rounds, but at least one: 1000 gives 100, and 5 gives 1 rather than 0.
    const int duel_rounds = std::max(1, rounds / 10);
    std::printf("\nOne computer worm against another, 2 worms, %d rounds a row:\n\n", duel_rounds);
    std::printf("| Level | Against | Wins |\n|---|---|---|\n");
    for (const bots::Level level : kLevels) {
        for (const bots::Level other : kLevels) {
            // Each pairing is played both ways round, giving six rows. Deaths in the same frame
            // count as a win for neither, so two mirrored rows need not add up to 100%.
            if (other == level) continue;
            bot_trials::TrialSettings settings;
            settings.level = level;
            settings.opponent_level = other;
            settings.opponents = bot_trials::Opponents::kComputer;
            settings.rounds = duel_rounds;
            const bot_trials::TrialResult duel = bot_trials::play_trials(settings);
            std::printf("| %-6s | %-6s | %5.1f%% |\n", bots::level_name(level),
                        bots::level_name(other), 100 * share(duel.pairs_won, duel.pairs));
            std::fflush(stdout);
        }
    }
    std::printf("\nEight computer worms in an 8-worm game, %ld frames, per frame:\n\n",
                kCostFrames);
    std::printf(
        "| Level | Steering eight (us) | The game's frame (us) | Ratio |\n|---|---|---|---|\n");
    for (const bots::Level level : kLevels) {
        bot_trials::TrialSettings settings;
        settings.level = level;
        settings.worms = 8;
        // A trial ends at whichever limit comes first; setting the rounds as high as the frames
        // leaves the frame limit to decide.
        settings.rounds = kCostFrames;
        settings.max_frames = kCostFrames;
        settings.all_bots = true;
        const bot_trials::TrialResult cost = bot_trials::play_trials(settings);
        // Total nanoseconds to microseconds per played frame: 400,000,000 ns over 20000 frames is
        // 20 us. The game's time also includes its steps on other screens.
        const double steering_us = cost.steering_ns / 1000.0 / static_cast<double>(cost.frames);
        const double game_us = cost.game_ns / 1000.0 / static_cast<double>(cost.frames);
        std::printf("| %-6s | %.2f | %.2f | %.2f |\n", bots::level_name(level), steering_us,
                    game_us, steering_us / game_us);
        // Exactly 50 us already misses the goal, which asks for less.
        if (level == bots::Level::kHard && steering_us >= kGoalMicroseconds) goals_met = false;
    }
    std::printf(
        "\nGoals (hard: outlives a random worm in %.0f%% of pairs, under %.0f us a frame "
        "for eight): %s\n",
        100 * kGoalShare, kGoalMicroseconds, goals_met ? "met" : "MISSED");
    return goals_met ? 0 : 1;
}
