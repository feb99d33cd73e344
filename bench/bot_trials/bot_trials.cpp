// Playing trial rounds (see bot_trials.h): the core driven step by step on the headless
// machine, the worms' keys typed before each key read, and each worm's death seen at the key
// read that follows it.
#include "bot_trials.h"

#include <array>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "game/core.h"
#include "game/keyboard.h"
#include "game/steering.h"
#include "game/worm.h"
#include "tarvelix/headless.h"

namespace bot_trials {
namespace {

using Clock = std::chrono::steady_clock;

// The frame of the round in which each worm died; kAlive while it lives.
constexpr long kAlive = -1;

struct Round {
    long frame = 0;  // key reads in this round so far
    std::array<long, kPlayers> died{};
};

Round g_round;

// At each key read the worms have moved: a worm alive at the last read and not now died in
// this frame. The round's last frame is seen here too, before the next round starts.
void on_key_read() {
    ++g_round.frame;
    for (int n = 0; n < kPlayers; ++n) {
        if (g_round.died[n] == kAlive && player[n].alive != 1) g_round.died[n] = g_round.frame;
    }
}

void start_round(int worms) {
    g_round = Round{};
    for (int n = 0; n < kPlayers; ++n) g_round.died[n] = n < worms ? kAlive : 0;
}

void score_round(int bot, int worms, TrialResult* result) {
    const long bot_died = g_round.died[bot];
    bool outlived_all = true;
    for (int n = 0; n < worms; ++n) {
        if (n == bot) continue;
        const long other = g_round.died[n];
        const bool won = other != kAlive && (bot_died == kAlive || bot_died > other);
        ++result->pairs;
        if (won) ++result->pairs_won;
        outlived_all = outlived_all && won;
    }
    if (outlived_all) ++result->rounds_last_standing;
    result->bot_frames_lived += bot_died == kAlive ? g_round.frame : bot_died;
    ++result->rounds;
}

// The random steering: left, straight or right, each a third of the time.
void type_random_turns(int worms, int bot, std::mt19937* random) {
    for (int n = 0; n < worms; ++n) {
        if (n == bot || player[n].alive != 1) continue;
        const unsigned draw = (*random)() % 3;
        if (draw == 0) tarvelix::headless::type(pkey[n].l);
        if (draw == 2) tarvelix::headless::type(pkey[n].r);
    }
}

std::vector<bots::Seat> seats_for(const TrialSettings& settings, int bot) {
    std::vector<bots::Seat> seats;
    for (int n = 0; n < settings.worms; ++n) {
        if (settings.all_bots || n == bot) {
            seats.push_back({n + 1, settings.level});
        } else if (settings.opponents == Opponents::kComputer) {
            seats.push_back({n + 1, settings.opponent_level});
        }
    }
    return seats;
}

double nanoseconds_since(Clock::time_point start) {
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

}  // namespace

TrialResult play_trials(const TrialSettings& settings) {
    TrialResult result;
    std::mt19937 random(settings.seed);
    const std::string argument = "0" + std::to_string(settings.worms);
    tarvelix::headless::reset();
    game::key_read_observer = on_key_read;
    game::start_game(argument.c_str());
    int bot = 0;
    std::vector<bots::Seat> seats = seats_for(settings, bot);
    std::vector<std::uint8_t> keys;
    start_round(settings.worms);
    while (result.rounds < settings.rounds && game::core.screen != game::Screen::kEnded &&
           (settings.max_frames == 0 || result.frames < settings.max_frames)) {
        if (game::core.screen == game::Screen::kPlay) {
            const Clock::time_point steering = Clock::now();
            keys.clear();
            bots::frame_keys(seats, &keys);
            result.steering_ns += nanoseconds_since(steering);
            for (const std::uint8_t key : keys) tarvelix::headless::type(key);
            if (settings.opponents == Opponents::kRandom && !settings.all_bots)
                type_random_turns(settings.worms, bot, &random);
            ++result.frames;
        }
        tarvelix::headless::clear_log();
        const Clock::time_point step = Clock::now();
        game::advance();
        result.game_ns += nanoseconds_since(step);
        if (game::core.screen == game::Screen::kScoreScreen) {
            score_round(bot, settings.worms, &result);
            bot = (bot + 1) % settings.worms;
            seats = seats_for(settings, bot);
            start_round(settings.worms);
        }
    }
    game::end_game();
    game::key_read_observer = nullptr;
    return result;
}

}  // namespace bot_trials
