// The front end around the real game on the headless machine: steering keys whatever the
// modifiers, held keys on their schedule, pause, Escape from the title screen, controllers,
// replays, and recordings that tarvelix-headless plays back to the same trace.
#include "frontend/session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/controllers.h"
#include "frontend/match_overlay.h"
#include "frontend/recording.h"
#include "frontend/replay.h"
#include "frontend/sound.h"
#include "frontend/sound_effects.h"
#include "game/keyboard.h"
#include "game/loop.h"
#include "game/random.h"
#include "game/rounds.h"
#include "game/start.h"
#include "game/steering.h"
#include "game/worm.h"
#include "platform/headless/headless_events.h"
#include "platform/hooks.h"
#include "runner/trace.h"
#include "support/file_bytes.h"
#include "support/headless_fixture.h"
#include "tarvelix/headless.h"
#include "tarvelix/tarvelix.h"

namespace frontend {
using namespace tarvelix;

namespace {

constexpr int kRepeatDelay = 11;  // pictures, as 150 ms gives
constexpr int kRepeatPeriod = 4;
constexpr std::uint8_t kPScan = 0x19;

// Key numbers of the headless keyboard in these tests.
enum KeyNumber { kQ = 1, kW, kZ, kX, kP, kEscape };

void press_q() {
    tarvelix::headless::press_key(kQ, 'q', 'q', 0x10);
}

void press_p() {
    tarvelix::headless::press_key(kP, 'p', 'p', kPScan);
    tarvelix::headless::release_key(kP);
}

hooks::Event controller_event_of(hooks::EventKind kind, int controller) {
    hooks::Event event;
    event.kind = kind;
    event.controller = controller;
    return event;
}

void plug(int controller) {
    tarvelix::headless::send_event(
        controller_event_of(hooks::EventKind::kControllerAdded, controller));
}
void unplug(int controller) {
    tarvelix::headless::send_event(
        controller_event_of(hooks::EventKind::kControllerRemoved, controller));
}
void button(int controller, hooks::Button which, bool down) {
    hooks::Event event = controller_event_of(hooks::EventKind::kControllerButton, controller);
    event.button = which;
    event.down = down;
    tarvelix::headless::send_event(event);
}
void stick(int controller, int value) {
    hooks::Event event = controller_event_of(hooks::EventKind::kControllerAxis, controller);
    event.axis = hooks::Axis::kLeftX;
    event.value = value;
    tarvelix::headless::send_event(event);
}

// The game as setup leaves it before its loop (without the title screen, which draws nothing
// the worms meet), with the front end installed around it.
class Session : public HeadlessTest {
  protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        std::memset(player, 0, sizeof player);
        std::memset(pkey, 0, sizeof pkey);
        game::seed_random(game::kRandomSeed);
        game::key_read_observer = nullptr;
        reset_session();
        // Eight worms, so that a death or two never starts a new round.
        players_start = 8;
        settings_.repeat_delay_frames = kRepeatDelay;
        settings_.repeat_period_frames = kRepeatPeriod;
    }
    void TearDown() override {
        reset_session();
        game::key_read_observer = nullptr;
        tarvelix::headless::reset();
    }

    // The front end installed, the game set up, and its first frame played unless told not
    // to: from that frame's picture on the front end has the game's keys.
    void start(bool first_frame = true) {
        start_session(settings_);
        ASSERT_EQ(init(0), 0);
        cls(0);
        game::draw_border();
        load_start_player_pos();
        init_player(players_start);
        zero_points();
        load_pkey();
        flush_keybuf();
        if (first_frame) play(1);
    }

    // Plays frames; returns, per frame, worm `worm`'s heading after the frame's keys.
    std::vector<float> play(int frames, int worm = 0) {
        std::vector<float> headings;
        for (int frame = 0; frame < frames; ++frame) {
            game::play_frame();
            headings.push_back(player[worm].dir);
        }
        return headings;
    }

    // The frames (counted from 1) of `headings` in which the heading changed.
    static std::vector<int> turns(const std::vector<float>& headings, float start) {
        std::vector<int> frames;
        float before = start;
        for (std::size_t i = 0; i < headings.size(); ++i) {
            if (headings[i] != before) frames.push_back(static_cast<int>(i) + 1);
            before = headings[i];
        }
        return frames;
    }

    SessionSettings settings_;
};

TEST_F(Session, SteeringKeysTurnWhateverShiftCapsLockOrAltGrGive) {
    start();
    const struct {
        std::uint8_t character;
        std::uint8_t plain;
        int worm;
        float turn;
    } cases[] = {
        {'Q', 'q', 0, -0.125f},  // Caps Lock or Shift
        {0, 'w', 0, 0.125f},     // AltGr on a key without a third character
        {'Z', 'z', 1, -0.125f},  // the key beside left Shift, with it held
        {'X', 'x', 1, 0.125f},
    };
    int key = 10;
    for (const auto& c : cases) {
        const float before = player[c.worm].dir;
        tarvelix::headless::press_key(++key, c.character, c.plain, 0);
        tarvelix::headless::release_key(key);
        play(1);
        EXPECT_EQ(player[c.worm].dir, before + c.turn) << int(c.character);
    }
}

TEST_F(Session, HeldKeyTurnsOnceAtThePressThenOnTheSchedule) {
    start();
    const float start_heading = player[4].dir;
    tarvelix::headless::press_key(kQ, 'k', 'k', 0x25);
    const std::vector<float> headings = play(30, 4);
    EXPECT_EQ(turns(headings, start_heading), (std::vector<int>{1, 11, 15, 19, 23, 27}));
    tarvelix::headless::release_key(kQ);
    EXPECT_TRUE(turns(play(20, 4), headings.back()).empty());
}

TEST_F(Session, TwoHeldKeysTurnTwoWormsSteadilyTogether) {
    start();
    const float first = player[4].dir, second = player[5].dir;
    std::vector<float> worm4, worm5;
    for (int frame = 1; frame <= 42; ++frame) {
        if (frame == 1) tarvelix::headless::press_key(kW, 'l', 'l', 0x26);
        if (frame == 3) tarvelix::headless::press_key(kX, '*', '\'', 0x2B);
        play(1);
        worm4.push_back(player[4].dir);
        worm5.push_back(player[5].dir);
    }
    EXPECT_EQ(turns(worm4, first), (std::vector<int>{1, 11, 15, 19, 23, 27, 31, 35, 39}));
    EXPECT_EQ(turns(worm5, second), (std::vector<int>{3, 13, 17, 21, 25, 29, 33, 37, 41}));
}

TEST_F(Session, PauseHoldsTheGameStillAndDropsWormKeysUntilPAgain) {
    start();
    play(5);
    press_p();
    EXPECT_TRUE(paused());
    EXPECT_TRUE(tarvelix::headless::held());
    EXPECT_EQ(tarvelix::headless::status_text(), "paused, P resumes");
    const player_type before = player[0];
    const std::uint64_t pictures = tarvelix::headless::frames_completed();
    int ticks = 0;
    tarvelix::headless::on_tick([&] {
        if (++ticks == 10) press_q();
        if (ticks == 70) {
            EXPECT_EQ(tarvelix::headless::frames_completed(), pictures + 1)
                << "one picture, then still";
            EXPECT_EQ(player[0].x, before.x) << "the worms stand still";
            EXPECT_EQ(frames_read(), 6);
            press_p();
        }
    });
    play(1);
    EXPECT_GE(ticks, 70);
    EXPECT_FALSE(paused());
    EXPECT_EQ(tarvelix::headless::status_text(), "");
    EXPECT_EQ(player[0].dir, before.dir) << "the q typed while paused was dropped";
    EXPECT_EQ(frames_read(), 7);
}

TEST_F(Session, LossOfFocusPausesAndOnlyTheKeysOrStartResume) {
    start();
    hooks::Event focus_lost;
    focus_lost.kind = hooks::EventKind::kFocusLost;
    tarvelix::headless::send_event(focus_lost);
    EXPECT_TRUE(paused());
    tarvelix::headless::send_event(focus_lost);
    EXPECT_TRUE(paused()) << "a second loss does not resume";
    hooks::Event pause_key;
    pause_key.kind = hooks::EventKind::kPauseKey;
    tarvelix::headless::send_event(pause_key);
    EXPECT_FALSE(paused());
    plug(7);
    button(7, hooks::Button::kStart, true);
    EXPECT_TRUE(paused());
    button(7, hooks::Button::kStart, false);
    EXPECT_TRUE(paused());
    button(7, hooks::Button::kStart, true);
    EXPECT_FALSE(paused());
    EXPECT_FALSE(tarvelix::headless::held());
}

// Where the Escape is pressed: during the title screen (100 ms into it), while paused (in
// the third frame), or during the first score screen (at its first tick).
enum class Screen { kTitle, kPaused, kScore };

struct EndingCase {
    const char* name;
    Screen screen;
    const char* report;  // a regular expression
};

void PrintTo(const EndingCase& c, std::ostream* os) {
    *os << c.name;
}

class Ending : public Session, public ::testing::WithParamInterface<EndingCase> {};

long g_clock_at_escape = -1;

void press_escape() {
    if (g_clock_at_escape < 0) g_clock_at_escape = static_cast<long>(tarvelix::headless::now_ms());
    tarvelix::headless::press_key(kEscape, 27, 27, 0x01);
}

// The game from its start-up, ending through its own quit with the report on standard
// output and status 0, within the frame after the Escape.
TEST_P(Ending, EscapeEndsTheGameWithinAFrame) {
    const EndingCase& ending = GetParam();
    EXPECT_EXIT(
        {
            start_session(settings_);
            tarvelix::headless::on_tick([&ending] {
                const bool in_title = tarvelix::headless::now_ms() >= 100 && frames_read() == 0;
                const bool in_score_screen =
                    frames_read() > 0 && tarvelix::headless::now_ms() > 2000;
                switch (ending.screen) {
                    case Screen::kTitle:
                        if (in_title) press_escape();
                        break;
                    case Screen::kPaused:
                        if (frames_read() == 2 && !paused()) press_p();
                        if (paused()) press_escape();
                        break;
                    case Screen::kScore:
                        if (in_score_screen) press_escape();
                        break;
                }
            });
            std::atexit([] {
                std::fprintf(stderr, "clock %ld at Escape, ended at %ld after %ld frames\n",
                             g_clock_at_escape, static_cast<long>(tarvelix::headless::now_ms()),
                             frames_read());
            });
            setup(2);
        },
        ::testing::ExitedWithCode(0), ending.report);
}

// A round of two worms ends when they meet, some hundreds of frames in; its score screen
// starts at 2000 ms of the clock, which only delays advance.
INSTANTIATE_TEST_SUITE_P(
    Screens, Ending,
    ::testing::Values(
        EndingCase{"title", Screen::kTitle, "clock 100 at Escape, ended at 100 after 1 frames"},
        EndingCase{"paused", Screen::kPaused, "clock 2000 at Escape, ended at 2000 after 3 frames"},
        EndingCase{"score_screen", Screen::kScore,
                   "clock 2015 at Escape, ended at 2015 after [1-9][0-9][0-9] frames"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Session, ControllersTakeTheNextFreeWormsInPlay) {
    players_start = 3;
    start();
    for (const int controller : {100, 200, 300, 400}) plug(controller);
    EXPECT_EQ(controller_worm(100), 0);
    EXPECT_EQ(controller_worm(200), 1);
    EXPECT_EQ(controller_worm(300), 2);
    EXPECT_EQ(controller_worm(400), -1) << "three worms in play";
    unplug(200);
    EXPECT_EQ(controller_worm(200), -1);
    EXPECT_EQ(controller_worm(400), -1) << "a seated controller keeps no claim, nor takes one";
    plug(500);
    EXPECT_EQ(controller_worm(500), 1) << "the worm left by the one unplugged";
}

TEST_F(Session, DpadShouldersAndStickHoldTheWormsKeys) {
    start();
    plug(100);
    plug(200);
    // Worms 0 and 1, with their keys from the game's key table, on the keys' schedule.
    const float worm1 = player[1].dir;
    button(200, hooks::Button::kDpadLeft, true);
    const std::vector<float> left = play(12, 1);
    button(200, hooks::Button::kDpadLeft, false);
    EXPECT_EQ(turns(left, worm1), (std::vector<int>{1, 11}));
    EXPECT_EQ(left.back(), worm1 - 2 * 0.125f);

    button(100, hooks::Button::kRightShoulder, true);
    button(100, hooks::Button::kDpadRight, true);  // a second input on the same side
    button(100, hooks::Button::kRightShoulder, false);
    float heading = player[0].dir;
    EXPECT_EQ(turns(play(12), heading), (std::vector<int>{1, 11})) << "held while either is";
    button(100, hooks::Button::kDpadRight, false);
    heading = player[0].dir;
    EXPECT_TRUE(turns(play(12), heading).empty());

    stick(100, -20000);
    stick(100, -10000);  // still pushed: no new press
    heading = player[0].dir;
    const std::vector<float> stick_turns = play(12);
    EXPECT_EQ(turns(stick_turns, heading), (std::vector<int>{1, 11}));
    EXPECT_EQ(stick_turns.back(), heading - 2 * 0.125f) << "left";
    stick(100, -5000);
    heading = player[0].dir;
    EXPECT_TRUE(turns(play(12), heading).empty());

    stick(100, 30000);
    heading = player[0].dir;
    play(1);
    EXPECT_EQ(player[0].dir, heading + 0.125f) << "right";
    unplug(100);
    heading = player[0].dir;
    EXPECT_TRUE(turns(play(12), heading).empty()) << "unplugged: its key let go";
}

TEST_F(Session, ReplayTypesTheRecordedKeysAndIgnoresThePlayers) {
    settings_.route = replay_route({{0, {'w'}}, {2, {'q'}}, {4, {'x', 'x'}}});
    start();
    EXPECT_EQ(tarvelix::headless::status_text(), "replay");
    const float worm0 = player[0].dir, worm1 = player[1].dir;
    tarvelix::headless::press_key(kW, 'w', 'w', 0x11);
    tarvelix::headless::release_key(kW);
    play(2);
    EXPECT_EQ(player[0].dir, worm0 - 0.125f) << "the recording's q, not the player's w";
    play(2);
    EXPECT_EQ(player[1].dir, worm1 + 0.125f) << "one turn a frame";
    press_p();
    EXPECT_TRUE(paused()) << "a replay pauses";
    EXPECT_EQ(tarvelix::headless::status_text(), "replay - paused, P resumes");
}

// A route that keeps the players' keys and types each two reads later, as a game whose
// keys travel between machines would.
std::vector<std::vector<std::uint8_t>> g_captured;

bool capture_key(std::uint8_t character, std::uint8_t) {
    g_captured.back().push_back(character);
    return false;
}

void type_two_frames_later(long frame) {
    if (frame >= 3) {
        for (const std::uint8_t key : g_captured[frame - 3]) hooks::type_key(key, 0);
    }
    g_captured.emplace_back();
}

TEST_F(Session, RouteTakesThePlayersKeysAndTypesThemAtTheReadsItChooses) {
    g_captured.assign(1, {});
    settings_.route.player_key = capture_key;
    settings_.route.frame_keys = type_two_frames_later;
    start();
    const float heading = player[0].dir;
    tarvelix::headless::press_key(kQ, 'Q', 'q', 0x10);
    tarvelix::headless::release_key(kQ);
    press_p();
    EXPECT_TRUE(paused()) << "P stays the front end's";
    press_p();
    const std::vector<float> headings = play(4);
    EXPECT_EQ(turns(headings, heading), std::vector<int>{3}) << "typed two reads later";
    EXPECT_EQ(headings.back(), heading - 0.125f) << "delivered plain";
    ASSERT_GE(g_captured.size(), 2u);
    EXPECT_EQ(g_captured[1], (std::vector<std::uint8_t>{'q'}));
}

// The front end's keyboard read, with the trace the game's state gives at each read, as
// tarvelix-headless takes it.
void (*g_front_end_read)() = nullptr;
std::string g_trace;
void (*g_after_read)(long frame) = nullptr;

void traced_read() {
    g_front_end_read();
    runner::append_trace_rows(frames_read(), &g_trace);
    if (g_after_read != nullptr) g_after_read(frames_read());
}

std::string run_headless_program(const std::string& folder, const std::vector<std::string>& args) {
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) != 0) _exit(126);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        std::vector<const char*> argv = {TARVELIX_HEADLESS_PROGRAM};
        for (const std::string& arg : args) argv.push_back(arg.c_str());
        argv.push_back(nullptr);
        execv(argv[0], const_cast<char* const*>(argv.data()));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? std::to_string(WEXITSTATUS(status)) : "killed";
}

TEST_F(Session, RecordingReplaysInTarvelixHeadlessToTheSameTrace) {
    char scratch[] = "/tmp/tarvelix-replay-XXXXXX";
    ASSERT_NE(mkdtemp(scratch), nullptr);
    const std::string folder = scratch;
    Recording recording;
    std::string error;
    ASSERT_TRUE(open_recording(folder + "/game.keys", "0", &recording, &error)) << error;
    settings_.recording = &recording;
    players_start = 2;
    start(false);
    g_front_end_read = game::key_read_observer;
    game::key_read_observer = traced_read;
    g_trace = std::string(runner::kTraceHeader) + "\n";
    // Keys typed right after the front end's look wait for the next frame's read.
    g_after_read = [](long frame) {
        if (frame % 37 == 0) tarvelix::headless::press_key(kZ, 'Z', 'z', 0x2C);
        if (frame % 37 == 1) tarvelix::headless::release_key(kZ);
    };
    int ticks = 0;
    tarvelix::headless::on_tick([&ticks] {
        if (paused() && ++ticks == 40) press_p();
    });
    for (int frame = 1; frame <= 600; ++frame) {
        if (frame == 5) press_q();
        if (frame == 60) tarvelix::headless::release_key(kQ);
        if (frame == 90) tarvelix::headless::press_key(kX, 'X', 'x', 0x2D);
        if (frame == 95) press_p();
        if (frame == 150) tarvelix::headless::release_key(kX);
        play(1);
    }
    g_after_read = nullptr;
    ASSERT_TRUE(finish_recording(&recording, frames_read(), &error)) << error;
    test_files::write_file(folder + "/front_end.csv", g_trace);

    EXPECT_EQ(run_headless_program(folder, {"0", "--keys", "game.keys", "--trace", "replay.csv"}),
              "0");
    const std::string replayed = test_files::read_file(folder + "/replay.csv");
    EXPECT_EQ(replayed.size(), g_trace.size());
    EXPECT_TRUE(replayed == g_trace) << "traces kept in " << folder;
    EXPECT_NE(g_trace.find("\n300,"), std::string::npos) << "the game ran its frames";
    if (replayed == g_trace) std::filesystem::remove_all(folder);
}

// A computer worm's keys are typed at each read after the players', recorded like theirs,
// and replay without it; the players' own keys of its worm are ignored.
TEST_F(Session, ComputerWormsKeysAreRecordedAndReplayWithoutThem) {
    char scratch[] = "/tmp/tarvelix-bots-replay-XXXXXX";
    ASSERT_NE(mkdtemp(scratch), nullptr);
    const std::string folder = scratch;
    Recording recording;
    std::string error;
    ASSERT_TRUE(open_recording(folder + "/game.keys", "0", &recording, &error)) << error;
    settings_.recording = &recording;
    settings_.bots = {{1, bots::Level::kHard}};
    players_start = 2;
    start(false);
    g_front_end_read = game::key_read_observer;
    game::key_read_observer = traced_read;
    g_trace = std::string(runner::kTraceHeader) + "\n";
    press_q();
    const float heading = player[0].dir;
    // Worm 1 heads into open space: its bot goes straight, whatever its player holds.
    EXPECT_EQ(turns(play(50), heading), std::vector<int>{});
    tarvelix::headless::release_key(kQ);
    for (int frame = 51; frame <= 900; ++frame) {
        if (frame % 41 == 0) tarvelix::headless::press_key(kZ, 'z', 'z', 0x2C);
        if (frame % 41 == 3) tarvelix::headless::release_key(kZ);
        play(1);
    }
    ASSERT_TRUE(finish_recording(&recording, frames_read(), &error)) << error;
    const std::string keys = test_files::read_file(folder + "/game.keys");
    EXPECT_TRUE(keys.find(" q") != std::string::npos || keys.find(" w") != std::string::npos)
        << "the bot never turned:\n"
        << keys;

    EXPECT_EQ(run_headless_program(folder, {"0", "--keys", "game.keys", "--trace", "replay.csv"}),
              "0");
    const std::string replayed = test_files::read_file(folder + "/replay.csv");
    EXPECT_TRUE(replayed == g_trace) << "traces kept in " << folder;
    if (replayed == g_trace) std::filesystem::remove_all(folder);
}

// What ended a frame of play_until_a_crash.
struct Crash {
    std::uint64_t picture;  // the crash frame's own picture; 0: no crash within the limit
    bool ended_round;
};

// Plays frames until one in which a worm crashes, at most limit. A crash that ends the round
// shows in the score screen's pictures, after which every worm is alive again.
Crash play_until_a_crash(int limit) {
    for (int frame = 0; frame < limit; ++frame) {
        const std::uint8_t before = worms_alive();
        const std::uint64_t picture = tarvelix::headless::frames_completed() + 1;
        game::play_frame();
        const bool ended_round = tarvelix::headless::frames_completed() > picture;
        if (worms_alive() < before || ended_round) return {picture, ended_round};
    }
    return {0, false};
}

TEST_F(Session, EachCrashIsHeardWithThePictureThatFollowsItAndNothingBetween) {
    start();
    const auto crash = synthesise(Effect::kCrash);
    const auto points = synthesise(Effect::kPointsScored);
    const auto round_end = synthesise(Effect::kRoundEnd);
    const auto countdown = synthesise(Effect::kCountdown);
    const auto round_starts = synthesise(Effect::kCountdownEnd);
    std::vector<std::uint64_t> crashes_heard_at;
    std::vector<std::uint64_t> round_ends_heard_at;
    for (bool round_ended = false; !round_ended;) {
        const Crash next = play_until_a_crash(2000);
        ASSERT_NE(next.picture, 0u) << "worms going straight meet the border";
        crashes_heard_at.push_back(next.picture + 1);
        if (next.ended_round) round_ends_heard_at.push_back(next.picture + 1);
        round_ended = next.ended_round;
    }
    play(1);
    std::vector<std::uint64_t> crash_sounds;
    std::vector<std::uint64_t> round_end_sounds;
    std::size_t crash_round_sounds = 0;
    for (const tarvelix::headless::Sound& sound : tarvelix::headless::sounds()) {
        // The round's countdown, over its first picture, comes before any crash.
        if (sound.samples == countdown || sound.samples == round_starts) {
            EXPECT_TRUE(crash_sounds.empty()) << "at picture " << sound.frame;
            continue;
        }
        ++crash_round_sounds;
        if (sound.samples == crash) {
            crash_sounds.push_back(sound.frame);
        } else if (sound.samples == round_end) {
            round_end_sounds.push_back(sound.frame);
        } else {
            EXPECT_EQ(sound.samples, points) << "at picture " << sound.frame;
        }
    }
    EXPECT_EQ(crash_sounds, crashes_heard_at);
    EXPECT_EQ(round_end_sounds, round_ends_heard_at);
    EXPECT_EQ(crash_round_sounds, 2 * crashes_heard_at.size() + 1)
        << "each crash scores the others; the round ends once";
}

TEST_F(Session, MOrF9MuteAndUnmuteWhileMSteersNoWormInPlay) {
    const struct {
        const char* name;
        int worms;
        std::uint8_t character;
        std::uint8_t scan;
        bool mutes;
    } cases[] = {
        {"M with three worms", 3, 'm', 0x32, true},
        {"M with four worms steers worm 4", 4, 'm', 0x32, false},
        {"F9 with eight worms", 8, 0, 0x43, true},
    };
    for (const auto& c : cases) {
        SetUp();
        players_start = c.worms;
        start();
        play(1);  // past the round's countdown, which sounds before the key
        const float heading = player[3].dir;
        const std::size_t heard_before = tarvelix::headless::sounds().size();
        tarvelix::headless::press_key(kP, c.character, c.character, c.scan);
        tarvelix::headless::release_key(kP);
        play(1);
        EXPECT_EQ(muted(), c.mutes) << c.name;
        EXPECT_EQ(tarvelix::headless::status_text(), c.mutes ? "muted" : "") << c.name;
        EXPECT_EQ(player[3].dir != heading, !c.mutes && c.worms >= 4) << c.name;
        ASSERT_NE(play_until_a_crash(2000).picture, 0u) << c.name;
        play(1);
        EXPECT_EQ(tarvelix::headless::sounds().size() == heard_before, c.mutes) << c.name;
        tarvelix::headless::press_key(kP, c.character, c.character, c.scan);
        tarvelix::headless::release_key(kP);
        play(1);
        EXPECT_FALSE(muted()) << c.name << ": pressed again";
        TearDown();
    }
}

// On the title screen the game has not loaded its key table yet; M is worm 4's key all the
// same, so with four worms it does not mute there either.
TEST_F(Session, MOnTheTitleScreenMutesOnlyWhileNoWormInPlayWillSteerWithIt) {
    const struct {
        int worms;
        bool mutes;
    } cases[] = {{3, true}, {4, false}, {8, false}};
    for (const auto& c : cases) {
        SetUp();
        players_start = c.worms;
        start_session(settings_);
        ASSERT_EQ(pkey[3].r, 0) << "the key table is not loaded on the title screen";
        tarvelix::headless::press_key(kP, 'm', 'm', 0x32);
        tarvelix::headless::release_key(kP);
        EXPECT_EQ(muted(), c.mutes) << c.worms << " worms";
        TearDown();
    }
}

// A screenshot's name is shown in the picture as well as in the title (a full-screen game
// has no title), for as long as the title shows it.
TEST_F(Session, AScreenshotsNameIsShownInThePictureForThreeSeconds) {
    start();
    hooks::Event saved;
    saved.kind = hooks::EventKind::kScreenshotSaved;
    saved.text = "/somewhere/tarvelix-007.png";
    tarvelix::headless::send_event(saved);
    EXPECT_EQ(tarvelix::headless::status_text(), "saved tarvelix-007.png");
    EXPECT_EQ(overlay_scene().notice, "saved tarvelix-007.png");
    EXPECT_GT(tarvelix::headless::overlay_width(), 0) << "no layer shown";
    play(kMessageTicks + 5);
    EXPECT_EQ(overlay_scene().notice, "");
    EXPECT_EQ(tarvelix::headless::status_text(), "");
}

}  // namespace
}  // namespace frontend
