// The frame clock of the SDL machine (see sdl_pacing.h).
#include "platform/sdl_pacing.h"

#include <time.h>

#include <cerrno>

namespace sdl_machine {

std::int64_t next_frame_time(FramePacer* pacer, std::int64_t now_ns) {
    if (pacer->started) {
        const std::int64_t due =
            pacer->anchor_ns + (pacer->frames + 1) * kNanosecondsPerSecond / kFramesPerSecond;
        if (now_ns - due < kFramePeriodNs) {
            ++pacer->frames;
            return due;
        }
    }
    pacer->started = true;
    pacer->anchor_ns = now_ns;
    pacer->frames = 0;
    return now_ns;
}

std::int64_t monotonic_ns() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
}

void sleep_until(std::int64_t time_ns) {
    timespec until;
    until.tv_sec = static_cast<time_t>(time_ns / kNanosecondsPerSecond);
    until.tv_nsec = static_cast<long>(time_ns % kNanosecondsPerSecond);
    // A signal cuts the sleep short; the end it may ask for is acted on at the next key read.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

}  // namespace sdl_machine
