// The frame schedule: 70 pictures a second exactly, and no burst of frames after a stall.
#include <gtest/gtest.h>

#include "platform/sdl/sdl_pacing.h"

namespace tarvelix::sdl_machine {
namespace {

constexpr std::int64_t kStart = 5000000000;  // an arbitrary reading of the clock
constexpr std::int64_t kMs = 1000000;

TEST(FramePacing, FirstPictureIsShownAtOnce) {
    FramePacer pacer;
    EXPECT_EQ(next_frame_time(&pacer, kStart), kStart);
}

TEST(FramePacing, SeventyFramesTakeExactlyOneSecond) {
    FramePacer pacer;
    next_frame_time(&pacer, kStart);
    std::int64_t shown = kStart;
    for (int frame = 1; frame <= 70; ++frame) {
        // Each picture is ready 1 ms after the previous one was shown.
        const std::int64_t due = next_frame_time(&pacer, shown + kMs);
        // Frame n is due at n / 70 s, truncated to the nanosecond: 14285714 ns for the first.
        EXPECT_EQ(due, kStart + frame * 1000000000LL / 70) << "frame " << frame;
        shown = due;
    }
    EXPECT_EQ(shown, kStart + 1000000000);
}

TEST(FramePacing, PictureLateByLessThanAFrameKeepsTheSchedule) {
    FramePacer pacer;
    next_frame_time(&pacer, kStart);
    // Ready 20 ms after the start: past the first tick (14.29 ms), before the second.
    EXPECT_EQ(next_frame_time(&pacer, kStart + 20 * kMs), kStart + 14285714);
    EXPECT_EQ(next_frame_time(&pacer, kStart + 21 * kMs), kStart + 28571428);
}

TEST(FramePacing, StallStartsTheScheduleAnewWithoutCatchingUp) {
    FramePacer pacer;
    next_frame_time(&pacer, kStart);
    const std::int64_t after_stall = kStart + 500 * kMs;
    EXPECT_EQ(next_frame_time(&pacer, after_stall), after_stall);
    // The next pictures come one period apart from there, not in a burst.
    EXPECT_EQ(next_frame_time(&pacer, after_stall + kMs), after_stall + 14285714);
    EXPECT_EQ(next_frame_time(&pacer, after_stall + 15 * kMs), after_stall + 28571428);
}

TEST(FramePacing, ExactlyOnePeriodLateCountsAsAStall) {
    FramePacer pacer;
    next_frame_time(&pacer, kStart);
    const std::int64_t late = kStart + 14285714 + kFramePeriodNs;
    EXPECT_EQ(next_frame_time(&pacer, late), late);
}

TEST(FramePacing, SleepUntilWaitsForTheClock) {
    const std::int64_t until = monotonic_ns() + 3 * kMs;
    sleep_until(until);
    EXPECT_GE(monotonic_ns(), until);
}

}  // namespace
}  // namespace tarvelix::sdl_machine
