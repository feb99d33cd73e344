// When a window with vsync shows pictures: the game keeps its own 70 Hz clock, and at each
// refresh of the display the window shows the newest finished picture. A present made a
// little before a refresh waits for it and returns as it happens, which tells the machine
// the display's phase; the refreshes after it are foreseen from the display's period.
#pragma once

#include <cstdint>

namespace tarvelix::sdl_machine {

// A present is begun this long before the refresh it is meant for, so that it is waiting
// when the refresh comes.
constexpr std::int64_t kPresentLeadNs = 2000000;

struct RefreshClock {
    std::int64_t period_ns = 0;  // the display's refresh period; 0: unknown
    bool phase_known = false;    // whether a refresh has been seen
    std::int64_t last_ns = 0;    // when the last refresh was seen
};

// The first refresh foreseen at or after now_ns (now_ns itself while the phase is unknown).
std::int64_t next_refresh(const RefreshClock& clock, std::int64_t now_ns);

// A present that waited for a refresh returned at now_ns: the refresh happened then.
void refresh_seen(RefreshClock* clock, std::int64_t now_ns);

enum class RefreshAction {
    kPresent,     // present the finished picture now: a refresh is about to come
    kSleep,       // sleep until until_ns, then ask again
    kWaitForDue,  // no refresh comes before the game's next frame is due: sleep until due;
                  // a newer picture will be finished by the next refresh
};

struct RefreshStep {
    RefreshAction action;
    std::int64_t until_ns;  // kSleep: when to ask again; kWaitForDue: the frame's due time
};

// What the machine does at now_ns while it waits until due_ns (the game's clock) with a
// finished picture, shown already at a refresh (shown true) or not yet. A picture due by the
// time it is finished is always presented.
RefreshStep next_refresh_step(const RefreshClock& clock, bool shown, std::int64_t now_ns,
                              std::int64_t due_ns);

}  // namespace tarvelix::sdl_machine

namespace sdl_machine = tarvelix::sdl_machine;
