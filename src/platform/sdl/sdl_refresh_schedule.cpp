// The schedule of pictures on a window with vsync (see sdl_refresh_schedule.h).
#include "platform/sdl/sdl_refresh_schedule.h"

namespace tarvelix::sdl_machine {

std::int64_t next_refresh(const RefreshClock& clock, std::int64_t now_ns) {
    if (!clock.phase_known || clock.period_ns <= 0 || now_ns <= clock.last_ns) {
        return clock.phase_known && now_ns <= clock.last_ns ? clock.last_ns : now_ns;
    }
    const std::int64_t periods = (now_ns - clock.last_ns + clock.period_ns - 1) / clock.period_ns;
    return clock.last_ns + periods * clock.period_ns;
}

void refresh_seen(RefreshClock* clock, std::int64_t now_ns) {
    clock->phase_known = true;
    clock->last_ns = now_ns;
}

RefreshStep next_refresh_step(const RefreshClock& clock, bool shown, std::int64_t now_ns,
                              std::int64_t due_ns) {
    if (shown) return {RefreshAction::kWaitForDue, due_ns};
    // A picture due already when it is finished (the first, or the first after a stall) is
    // late: it is shown at the next refresh, as it would be shown at once without vsync.
    if (now_ns >= due_ns) return {RefreshAction::kPresent, next_refresh(clock, now_ns + 1)};
    // A present made for the refresh that has just been seen would wait for the one after.
    const std::int64_t refresh = next_refresh(clock, now_ns + 1);
    const std::int64_t begin = refresh - kPresentLeadNs;
    if (!clock.phase_known || begin <= now_ns) return {RefreshAction::kPresent, refresh};
    if (begin < due_ns) return {RefreshAction::kSleep, begin};
    return {RefreshAction::kWaitForDue, due_ns};
}

}  // namespace tarvelix::sdl_machine
