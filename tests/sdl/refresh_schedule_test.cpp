// The schedule of pictures on a window with vsync, against a fake display whose present waits
// for its next refresh: the game stays on its 70 Hz clock and each refresh shows the newest
// finished picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/sdl/sdl_pacing.h"
#include "platform/sdl/sdl_refresh_schedule.h"

namespace tarvelix::sdl_machine {
namespace {

constexpr std::int64_t kStart = 5000000000;
constexpr std::int64_t kMs = 1000000;
constexpr std::int64_t kWorkNs = kMs / 2;  // what the game takes to make a picture

struct Display {
    std::int64_t period_ns;
    std::int64_t phase_ns;  // a refresh happens at phase + n periods; before the start
    // A present begun at now returns at the display's next refresh after it.
    std::int64_t present(std::int64_t now) const {
        return phase_ns + ((now - phase_ns) / period_ns + 1) * period_ns;
    }
};

struct Shown {
    int picture;
    std::int64_t at_ns;
};

struct LoopRun {
    std::vector<Shown> shown;
    std::vector<std::int64_t> finished;  // when each picture was finished
    bool game_fell_behind = false;       // a picture's due time was passed
};

// The machine's frame loop for `pictures` pictures on the fake display.
LoopRun run(const Display& display, int pictures) {
    LoopRun result;
    RefreshClock clock;
    clock.period_ns = display.period_ns;
    FramePacer pacer;
    std::int64_t now = kStart;
    for (int picture = 0; picture < pictures; ++picture) {
        now += kWorkNs;
        result.finished.push_back(now);
        const std::int64_t due = next_frame_time(&pacer, now);
        if (picture > 0 && due != kStart + kWorkNs + picture * kNanosecondsPerSecond / 70) {
            result.game_fell_behind = true;
        }
        bool shown = false;
        for (;;) {
            const RefreshStep step = next_refresh_step(clock, shown, now, due);
            if (step.action == RefreshAction::kWaitForDue) {
                now = std::max(now, step.until_ns);
                break;
            }
            if (step.action == RefreshAction::kSleep) {
                now = step.until_ns;
                continue;
            }
            now = display.present(now);
            refresh_seen(&clock, now);
            result.shown.push_back({picture, now});
            shown = true;
        }
    }
    return result;
}

TEST(RefreshSchedule, SixtyHertzShowsEveryRefreshTheNewestPictureAndDropsEvenly) {
    const Display display{kNanosecondsPerSecond / 60, kStart - 13 * kMs};
    const LoopRun result = run(display, 140);
    EXPECT_FALSE(result.game_fell_behind) << "the game keeps its 70 Hz clock";
    ASSERT_GE(result.shown.size(), 118u);
    for (std::size_t i = 1; i < result.shown.size(); ++i) {
        EXPECT_EQ(result.shown[i].at_ns - result.shown[i - 1].at_ns, display.period_ns)
            << "no refresh is missed, at " << i;
        const int step = result.shown[i].picture - result.shown[i - 1].picture;
        EXPECT_TRUE(step == 1 || step == 2) << "never two pictures dropped in a row, at " << i;
    }
    // Each refresh shows the newest picture finished by then (the present begins a little
    // before the refresh).
    for (const Shown& shown : result.shown) {
        const std::size_t next = static_cast<std::size_t>(shown.picture) + 1;
        EXPECT_GE(shown.at_ns, result.finished[shown.picture]) << shown.picture;
        if (next < result.finished.size()) {
            EXPECT_LT(shown.at_ns, result.finished[next] + kPresentLeadNs) << shown.picture;
        }
    }
}

TEST(RefreshSchedule, AFasterDisplayShowsEveryPictureOnce) {
    const Display display{kNanosecondsPerSecond / 144, kStart - 5 * kMs};
    const LoopRun result = run(display, 70);
    EXPECT_FALSE(result.game_fell_behind);
    ASSERT_EQ(result.shown.size(), 70u);
    for (int i = 0; i < 70; ++i) EXPECT_EQ(result.shown[i].picture, i);
}

TEST(RefreshSchedule, TheFirstPresentLearnsThePhaseAndAShownPictureWaits) {
    RefreshClock clock;
    clock.period_ns = 16 * kMs;
    EXPECT_EQ(next_refresh_step(clock, false, kStart, kStart + 14 * kMs).action,
              RefreshAction::kPresent);
    refresh_seen(&clock, kStart + 5 * kMs);
    EXPECT_EQ(next_refresh(clock, kStart + 6 * kMs), kStart + 21 * kMs);
    EXPECT_EQ(next_refresh(clock, kStart + 37 * kMs), kStart + 37 * kMs);
    const RefreshStep early = next_refresh_step(clock, false, kStart + 6 * kMs, kStart + 30 * kMs);
    EXPECT_EQ(early.action, RefreshAction::kSleep);
    EXPECT_EQ(early.until_ns, kStart + 21 * kMs - kPresentLeadNs);
    const RefreshStep late = next_refresh_step(clock, false, kStart + 6 * kMs, kStart + 15 * kMs);
    EXPECT_EQ(late.action, RefreshAction::kWaitForDue) << "no refresh before the next picture";
    EXPECT_EQ(next_refresh_step(clock, true, kStart + 6 * kMs, kStart + 30 * kMs).action,
              RefreshAction::kWaitForDue);
}

}  // namespace
}  // namespace tarvelix::sdl_machine
