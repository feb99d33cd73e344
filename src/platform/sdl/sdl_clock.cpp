// The SDL machine's clock: the monotonic clock its frames and delays are paced by.
#include "platform/platform.h"
#include "platform/sdl/sdl_pacing.h"

namespace tarvelix::platform {

namespace {

constexpr std::int64_t kNanosecondsPerMillisecond = 1000000;

// The machine is switched on before main runs; its clock counts from then.
const std::int64_t g_switched_on_ns = sdl_machine::monotonic_ns();

}  // namespace

std::uint64_t clock_ms() {
    return static_cast<std::uint64_t>((sdl_machine::monotonic_ns() - g_switched_on_ns) /
                                      kNanosecondsPerMillisecond);
}

}  // namespace tarvelix::platform
