// Quick save, quick load and rewinding, with the front end driving the whole game on the
// headless machine as in the window: the saved picture shown again, a rewind back by two
// frames a tick down to ten seconds, nothing heard of the frames played again, and each game's
// recording replayed by tarvelix-headless to the same pictures.
#include "frontend/timeline.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "files/png_pictures.h"
#include "frontend/recording.h"
#include "frontend/session.h"
#include "game/core.h"
#include "game/keyboard.h"
#include "platform/platform.h"
#include "support/headless_fixture.h"
#include "support/scratch.h"
#include "tarvelix/headless.h"

namespace frontend {
namespace {

const std::string kDataFolder = TARVELIX_DATA_FILES;
constexpr const char* kArgument = "18";  // 640 x 480, eight worms: rounds last a while

// Key numbers of the headless keyboard in these tests.
enum KeyNumber { kF5 = 1, kF8, kBackspace, kEscape, kP, kQ };

void tap(int key, std::uint8_t character, std::uint8_t scan) {
    tarvelix::headless::press_key(key, character, character, scan);
    tarvelix::headless::release_key(key);
}
void quick_save_key() {
    tap(kF5, 0, 0x3F);
}
void quick_load_key() {
    tap(kF8, 0, 0x42);
}
void escape_key() {
    tap(kEscape, 27, 0x01);
}
void p_key() {
    tap(kP, 'p', 0x19);
}

png_pictures::Picture picture_on_show() {
    png_pictures::Picture picture;
    picture.width = 640;
    picture.height = 480;
    picture.pixels.assign(tarvelix::headless::video_memory(),
                          tarvelix::headless::video_memory() + 640 * 480);
    // The colours it was shown in (a crash turns its worm white after the picture is shown).
    picture.palette = png_pictures::widen_palette(platform::saved_shown_registers());
    return picture;
}

// A fingerprint of the picture on show (FNV-1a of its pixels and colours).
std::uint64_t fingerprint() {
    const png_pictures::Picture picture = picture_on_show();
    std::uint64_t hash = 14695981039346656037ull;
    for (const std::vector<std::uint8_t>* bytes : {&picture.pixels, &picture.palette}) {
        for (const std::uint8_t byte : *bytes) hash = (hash ^ byte) * 1099511628211ull;
    }
    return hash;
}

bool same_picture(const png_pictures::Picture& a, const png_pictures::Picture& b) {
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels &&
           a.palette == b.palette;
}

// The whole game driven by the front end in the data folder, with a recording; the test acts
// at the pictures and ticks it chooses.
class Timeline : public tool_tests::ScratchTest {
  protected:
    void SetUp() override {
        ScratchTest::SetUp();
        reset_display_state();
        reset_session();
        game::key_read_observer = nullptr;
        ASSERT_NE(getcwd(started_in_, sizeof started_in_), nullptr);
        ASSERT_EQ(chdir(kDataFolder.c_str()), 0);
    }
    void TearDown() override {
        tarvelix::headless::on_frame_complete(nullptr);
        tarvelix::headless::on_tick(nullptr);
        game::end_game();
        reset_session();
        game::key_read_observer = nullptr;
        tarvelix::headless::reset();
        ASSERT_EQ(chdir(started_in_), 0);
        ScratchTest::TearDown();
    }

    // Plays the game to its end; at_picture is called after each picture shown, with the count
    // of pictures shown so far (which, unlike the machine's, a state put back does not set back).
    void play(const std::function<void(std::uint64_t)>& at_picture) {
        std::string error;
        ASSERT_TRUE(open_recording(path("game.keys"), kArgument, &recording_, &error)) << error;
        SessionSettings settings;
        settings.recording = &recording_;
        start_session(settings);
        std::uint64_t shown = 0;
        tarvelix::headless::on_frame_complete([&] { at_picture(++shown); });
        EXPECT_EQ(drive_game(kArgument), 0);
        ASSERT_TRUE(finish_recording(&recording_, frames_read(), &error)) << error;
    }

    // Ends the game at its next keyboard read, keeping the picture on show.
    void end_here() {
        last_picture_ = picture_on_show();
        last_frame_ = frames_read() + 1;
        escape_key();
    }

    // tarvelix-headless's picture on show before frame `frame`'s keys, replaying the recording.
    png_pictures::Picture replayed_picture(long frame) {
        const std::string shot = path("shot.png");
        const tool_tests::Run run = tool_tests::run_program(
            TARVELIX_HEADLESS_PROGRAM,
            {kArgument, "--keys", path("game.keys"), "--shot", std::to_string(frame) + ":" + shot},
            kDataFolder);
        EXPECT_EQ(run.status, 0) << run.err;
        png_pictures::Picture picture;
        std::string error;
        EXPECT_TRUE(png_pictures::read_png(shot, &picture, &error)) << error;
        return picture;
    }

    void expect_replay_ends_on_the_last_picture() {
        EXPECT_TRUE(same_picture(replayed_picture(last_frame_), last_picture_))
            << "the recording replayed to another picture at frame " << last_frame_;
    }

    char started_in_[4096] = {};
    Recording recording_;
    png_pictures::Picture last_picture_;
    long last_frame_ = 0;
};

TEST_F(Timeline, QuickLoadShowsTheSavedPicturePausedAndPlaysOnAsTheRecordingReplays) {
    png_pictures::Picture loaded;
    std::string loaded_status;
    bool was_paused = false;
    tarvelix::headless::on_tick([&] {
        if (!paused() || !loaded.pixels.empty() || quick_save_frame() < 0) return;
        loaded = picture_on_show();
        loaded_status = status();
        was_paused = true;
        p_key();
    });
    play([&](std::uint64_t picture) {
        if (picture == 100) tap(kQ, 'q', 0x10);
        if (picture == 150) quick_save_key();
        if (picture == 180) tap(kQ, 'q', 0x10);
        if (picture == 300) quick_load_key();
        if (picture == 400) end_here();
    });
    ASSERT_GT(quick_save_frame(), 0);
    EXPECT_TRUE(was_paused) << "the loaded game waits for P";
    EXPECT_NE(loaded_status.find("loaded frame " + std::to_string(quick_save_frame())),
              std::string::npos)
        << loaded_status;
    EXPECT_TRUE(same_picture(loaded, replayed_picture(quick_save_frame())))
        << "the loaded picture is not the one before the saved frame";
    expect_replay_ends_on_the_last_picture();
    const std::string recorded = tool_tests::read_file(path("game.keys"));
    EXPECT_EQ(recorded.find(" q\n"), recorded.rfind(" q\n"))
        << "the q of the frames left behind is still recorded:\n"
        << recorded;
}

TEST_F(Timeline, QuickLoadWithNothingSavedSaysSoAndPlaysOn) {
    std::string said;
    play([&](std::uint64_t picture) {
        if (picture == 100) quick_load_key();
        if (picture == 102) said = status();
        if (picture == 200) end_here();
    });
    EXPECT_EQ(said, "nothing saved");
    EXPECT_FALSE(paused());
    expect_replay_ends_on_the_last_picture();
}

TEST_F(Timeline, QuickLoadOfASaveRewoundPastPutsBackTheKeysItsGameRead) {
    int rewinding_ticks = 0;
    bool resumed = false;
    tarvelix::headless::on_tick([&] {
        if (status().find("rewinding") != std::string::npos && ++rewinding_ticks == 60)
            tarvelix::headless::release_key(kBackspace);
        if (paused() && !resumed) {
            resumed = true;
            p_key();
        }
    });
    play([&](std::uint64_t picture) {
        if (picture == 150) tap(kQ, 'q', 0x10);
        if (picture == 200) quick_save_key();
        if (picture == 230) tarvelix::headless::press_key(kBackspace, 8, 8, 0x0E);
        if (picture == 260) tap(kQ, 'x', 0x2D);
        if (picture == 300) quick_load_key();
        if (picture == 400) end_here();
    });
    EXPECT_TRUE(resumed);
    const std::string recorded = tool_tests::read_file(path("game.keys"));
    EXPECT_NE(recorded.find(" q\n"), std::string::npos)
        << "the q the saved game read, gone back past by the rewind, is not recorded:\n"
        << recorded;
    EXPECT_EQ(recorded.find(" x\n"), std::string::npos)
        << "the x of the game rewound to is still recorded:\n"
        << recorded;
    expect_replay_ends_on_the_last_picture();
}

struct RewindCase {
    const char* name;
    std::uint64_t at_picture;  // Backspace pressed after this picture
    int held_ticks;            // released at the rewind's tick this many; 0: a tap
    long back;                 // the frames gone back; kToTheTitle: back to the title screen
};

void PrintTo(const RewindCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr long kToTheTitle = -1;

class Rewinding : public Timeline, public ::testing::WithParamInterface<RewindCase> {};

TEST_P(Rewinding, GoesBackTwoFramesATickDownToTenSecondsUnheardAndPlaysOnExactly) {
    const RewindCase& rewind = GetParam();
    long pressed_in = -1, went_to = -1;
    std::size_t sounds_before = 0, sounds_after = 0;
    int ticks = 0;
    bool rewound = false;
    // The last picture shown in each frame before the rewind: the one on show at the stop
    // before the next frame's keys.
    std::map<long, std::uint64_t> shown_in_frame;
    int pictures_checked = 0, pictures_wrong = 0;
    tarvelix::headless::on_tick([&] {
        if (status().find("rewinding") == std::string::npos) return;
        ++ticks;
        const long at_stop = std::max(
            {pressed_in + 1 - kRewindStepFrames * ticks, pressed_in + 1 - kRewindFrames, 0L});
        const auto original = shown_in_frame.find(at_stop - 1);
        if (original != shown_in_frame.end()) {
            ++pictures_checked;
            if (original->second != fingerprint()) ++pictures_wrong;
        }
        if (ticks == rewind.held_ticks) {
            tarvelix::headless::release_key(kBackspace);
            sounds_after = tarvelix::headless::sounds().size();
        }
    });
    play([&](std::uint64_t picture) {
        // Turns in the frames played again from a kept state, in those gone back past, and
        // after.
        for (const std::uint64_t before : {120u, 60u, 5u}) {
            if (picture + before == rewind.at_picture) tap(kQ, 'q', 0x10);
        }
        if (picture == rewind.at_picture + 30) tap(kQ, 'q', 0x10);
        if (picture <= rewind.at_picture) shown_in_frame[frames_read()] = fingerprint();
        if (picture == rewind.at_picture) {
            pressed_in = frames_read();
            sounds_before = tarvelix::headless::sounds().size();
            tarvelix::headless::press_key(kBackspace, 8, 8, 0x0E);
            if (rewind.held_ticks == 0) {
                tarvelix::headless::release_key(kBackspace);
                sounds_after = sounds_before;
            }
        } else if (pressed_in >= 0 && !rewound) {
            rewound = true;
            went_to = frames_read();
        }
        if (picture == rewind.at_picture + 200) end_here();
    });
    const long expected = rewind.back == kToTheTitle ? 0 : pressed_in + 1 - rewind.back;
    EXPECT_EQ(went_to, expected) << "the first frame played on";
    EXPECT_EQ(sounds_after, sounds_before) << "frames played again are not heard";
    EXPECT_GT(pictures_checked, 0);
    EXPECT_EQ(pictures_wrong, 0) << "of " << pictures_checked
                                 << " pictures shown while rewinding, as the frames showed them";
    expect_replay_ends_on_the_last_picture();
}

INSTANTIATE_TEST_SUITE_P(Cases, Rewinding,
                         ::testing::Values(RewindCase{"tap", 400, 0, kRewindStepFrames},
                                           RewindCase{"held", 400, 50, 50 * kRewindStepFrames},
                                           RewindCase{"past_ten_seconds", 1000, 600, kRewindFrames},
                                           RewindCase{"to_the_title_screen", 60, 100, kToTheTitle}),
                         [](const ::testing::TestParamInfo<RewindCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace frontend
