// The rules every machine follows once a front end is installed (see hooks.h), written once:
// the holds and when they stand still, the fast forward, the end request and its Escape, the
// front end's ticks, the sound's way to the picture it belongs to, and the look at the keys.
// A machine supplies only what is its own, through the record below, which it defines as
// kMachine; the rules call it on the program's one thread.
//
// A machine that can wait inside a call (headless, SDL) also takes the blocking rules of
// blocking_machine.cpp, which pass its delays, pace and hold its pictures and run a stepped
// program, on the clock and the sleep it supplies. A machine that cannot (the web page) runs
// the same rules from its own timer, asking the predicates here.
#pragma once

#include <cstdint>

#include "platform/hooks.h"

namespace tarvelix::machine_rules {

constexpr std::int64_t kNanosecondsPerSecond = 1000000000;
// The front end's tick comes about once per this many nanoseconds of the machine's clock while
// the machine waits or stands still.
constexpr std::int64_t kTickPeriodNs = kNanosecondsPerSecond / hooks::kTicksPerSecond;

// What the machine supplies. The members up to tick are set on every machine (a machine with
// nothing to do for one gives a function that does nothing); the blocking parts below them
// are set on the machines that take the blocking rules.
struct Machine {
    // Before any of the machine's calls: the machine readies itself (opens its display) on
    // the first.
    void (*wake)();
    // Takes in the events pending now: keys (through key_delivery), the window's, the
    // controllers'.
    void (*take_in_events)();
    // The program is about to look at the BIOS keyboard buffer: the machine may take in its
    // events first.
    void (*before_key_look)();
    // Samples for the picture to come (see hooks::play_sound); those of a fast forward never
    // get here.
    void (*queue_sound)(const std::int16_t* samples, int count);
    // The samples queued so far are heard now.
    void (*release_sound)();
    // A fast forward ended: the picture now in video memory is shown at once.
    void (*fast_forward_ended)();
    // The machine's own part of each of the front end's ticks (counting it, an observer).
    void (*tick)();

    // The blocking rules' parts (blocking_machine.cpp); null on a machine that does not take
    // them.
    // A picture was completed: the machine's own count of it.
    void (*picture_completed)();
    // Shows the completed picture at its time on the machine's frame clock, then the sound
    // queued for it.
    void (*present)();
    // A picture completed during a fast forward, not shown.
    void (*picture_unseen)();
    // A delay of ms passes at once (a fast forward): the machine's clock counts it or not.
    void (*pass_at_once)(unsigned ms);
    // The machine's clock, in nanoseconds from a start of its choosing, and a sleep until it
    // reads at least the time given (at once when it does already).
    std::int64_t (*now_ns)();
    void (*sleep_until)(std::int64_t time_ns);
    // The longest sleep of a delay between two looks at the events.
    std::int64_t event_look_ns;
    // The clock passes only by the machine's own sleeps (the headless machine): a hold does
    // not move it, and its ticks come one after another at once.
    bool virtual_clock;
};

// Defined by the machine the program links.
extern const Machine kMachine;

// Whether the machine stands still now: held by set_held or keep_picture, with a front end,
// no end asked for and no fast forward.
bool standing_still();

// Whether set_held holds the machine.
bool held();

// Whether keep_picture holds the picture on show.
bool keeping_picture();

bool fast_forward();

// Whether the end was asked for (by the front end, the window or a signal). request_end only
// sets a flag and may be called from a signal handler.
bool end_requested();
void request_end();

// One tick of the front end: the machine's part, then the front end's; none without a front
// end.
void tick();

// Back to the state before any front end: nothing held, no fast forward, no end asked for.
void reset();

}  // namespace tarvelix::machine_rules

namespace machine_rules = tarvelix::machine_rules;
