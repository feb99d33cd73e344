// The SDL machine's frame clock: 70 pictures a second, the refresh rate of the VESA modes,
// from the monotonic clock, with sleeps between frames and no catch-up after a stall.
#pragma once

#include <cstdint>

namespace sdl_machine {

constexpr std::int64_t kNanosecondsPerSecond = 1000000000;
constexpr std::int64_t kFramesPerSecond = 70;
constexpr std::int64_t kFramePeriodNs = kNanosecondsPerSecond / kFramesPerSecond;

// The schedule: frame n after the anchor is due at anchor + n / 70 s, exactly, so that the
// rate does not drift with rounding.
struct FramePacer {
    bool started = false;
    std::int64_t anchor_ns = 0;
    std::int64_t frames = 0;
};

// When the next picture is to be shown, given that it is ready at now_ns (monotonic
// nanoseconds): the next tick of the schedule. The first picture, and a picture late by a
// whole frame period or more (a stall), is shown at once and starts the schedule anew
// from there, so no burst of frames follows a stall.
std::int64_t next_frame_time(FramePacer* pacer, std::int64_t now_ns);

// Nanoseconds on the monotonic clock.
std::int64_t monotonic_ns();

// Sleeps until the monotonic clock reads at least time_ns (at once when it already does).
void sleep_until(std::int64_t time_ns);

}  // namespace sdl_machine
