// The SDL machine's clock and sleeps (see sdl_pacing.h).
#include "platform/sdl/sdl_pacing.h"

#include <time.h>

#include <cerrno>

namespace tarvelix::sdl_machine {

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

}  // namespace tarvelix::sdl_machine
