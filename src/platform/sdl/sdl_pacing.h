// The SDL machine's frame clock: the shared 70 Hz schedule (frame_pacer.h) on the monotonic
// clock, with sleeps between frames.
#pragma once

#include <cstdint>

#include "platform/pc/frame_pacer.h"

namespace tarvelix::sdl_machine {

using frame_pacer::FramePacer;
using frame_pacer::kFramePeriodNs;
using frame_pacer::kNanosecondsPerSecond;
using frame_pacer::next_frame_time;

// Nanoseconds on the monotonic clock.
std::int64_t monotonic_ns();

// Sleeps until the monotonic clock reads at least time_ns (at once when it already does).
void sleep_until(std::int64_t time_ns);

}  // namespace tarvelix::sdl_machine

namespace sdl_machine = tarvelix::sdl_machine;
