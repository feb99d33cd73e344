// The frame clock of the real-time machines: 70 pictures a second, the refresh rate of the
// VESA modes, with no catch-up after a stall. A pure schedule: each machine reads its own
// clock and sleeps or yields in its own way.
#pragma once

#include <cstdint>

namespace tarvelix::frame_pacer {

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

}  // namespace tarvelix::frame_pacer

namespace frame_pacer = tarvelix::frame_pacer;
