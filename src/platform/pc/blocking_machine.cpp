// The blocking rules (see machine_rules.h), for the machines that wait inside a call (headless,
// SDL): delays with the front end's ticks, holds that stand still, pictures shown at their time
// and held there, and the stepped program run in a loop on the program's own call.
#include <algorithm>
#include <cstdlib>

#include "platform/hooks.h"
#include "platform/pc/key_delivery.h"
#include "platform/pc/machine_rules.h"
#include "platform/pc/pc.h"
#include "platform/platform.h"

namespace tarvelix::machine_rules {
namespace {

constexpr std::int64_t kNanosecondsPerMillisecond = 1000000;

// The nanosecond, from the start of a wait, of its tick number `number` (from 1): exact, so
// that the ticks do not drift, rounded up.
std::int64_t tick_offset(std::int64_t number) {
    constexpr std::int64_t rate = hooks::kTicksPerSecond;
    return (number * kNanosecondsPerSecond + rate - 1) / rate;
}

// While held, the machine takes in events and gives the front end its ticks, one a tick
// period, until the holds are let go or the end is asked for. A virtual clock stands still
// meanwhile.
void stand_still() {
    if (!standing_still()) return;
    // What was played for the picture now held is heard with it.
    kMachine.release_sound();
    std::int64_t next_tick = kMachine.now_ns();
    while (standing_still()) {
        next_tick += kTickPeriodNs;
        if (!kMachine.virtual_clock) kMachine.sleep_until(next_tick);
        kMachine.take_in_events();
        tick();
        // No picture comes while held: what the tick played is heard at once.
        kMachine.release_sound();
    }
}

// Sleeps until time_ns, taking in events at least every event_look_ns, and no further once
// the machine is to stand still or the end is asked for.
void sleep_with_events(std::int64_t time_ns) {
    while (!end_requested() && !standing_still()) {
        const std::int64_t now = kMachine.now_ns();
        if (now >= time_ns) return;
        kMachine.sleep_until(std::min(time_ns, now + kMachine.event_look_ns));
        kMachine.take_in_events();
    }
}

// A wait of ms milliseconds with a tick every tick period; the time held does not count.
void wait_with_ticks(unsigned ms) {
    std::int64_t start = kMachine.now_ns();
    std::int64_t until = start + static_cast<std::int64_t>(ms) * kNanosecondsPerMillisecond;
    std::int64_t number = 1;
    while (!end_requested()) {
        if (standing_still()) {
            const std::int64_t held_from = kMachine.now_ns();
            stand_still();
            const std::int64_t held = kMachine.now_ns() - held_from;
            start += held;
            until += held;
            continue;
        }
        if (kMachine.now_ns() >= until) return;
        const std::int64_t tick_at = start + tick_offset(number);
        sleep_with_events(std::min(tick_at, until));
        if (kMachine.now_ns() >= tick_at) {
            tick();
            ++number;
        }
    }
}

}  // namespace
}  // namespace tarvelix::machine_rules

namespace tarvelix::platform {

using machine_rules::kMachine;

void frame_complete() {
    kMachine.wake();
    kMachine.picture_completed();
    pc::picture_completed();
    if (machine_rules::fast_forward()) {
        kMachine.picture_unseen();
        return;
    }
    // A hold that keeps the picture on show comes before the next one is shown.
    if (machine_rules::keeping_picture()) machine_rules::stand_still();
    kMachine.present();
    machine_rules::stand_still();
    key_delivery::picture_complete();
    machine_rules::tick();
    kMachine.take_in_events();
}

void delay(unsigned ms) {
    kMachine.wake();
    kMachine.release_sound();
    if (machine_rules::end_requested()) return;
    if (machine_rules::fast_forward()) {
        kMachine.pass_at_once(ms);
        return;
    }
    key_delivery::delay_begins();
    machine_rules::wait_with_ticks(ms);
}

void run_to_exit(const SteppedProgram& program) {
    while (!program.ended()) {
        if (const unsigned ms = program.wait_ms()) delay(ms);
        program.step();
    }
    std::exit(program.exit_status());
}

}  // namespace tarvelix::platform
