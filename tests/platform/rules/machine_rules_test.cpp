// The machines' shared rules on a machine of the test's own, as a new machine would supply it:
// a clock that only its sleeps move, events that come at given times, and a log of what the
// rules asked of it. Delays and their ticks, held time, the end request, the order of a
// frame's parts, the fast forward, and a machine without a front end.
#include "platform/pc/machine_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/hooks.h"
#include "platform/pc/key_delivery.h"
#include "platform/pc/pc.h"
#include "platform/platform.h"

namespace {

constexpr std::int64_t kMillisecond = 1000000;
constexpr std::int64_t kSecond = 1000 * kMillisecond;
constexpr std::int64_t kEventLook = 5 * kMillisecond;

struct TestMachine {
    std::int64_t now = 0;
    std::int64_t longest_sleep = 0;
    // Actions the machine's events carry, taken in at the first look at or after their time.
    std::vector<std::pair<std::int64_t, std::function<void()>>> events;
    std::vector<std::string> log;
    std::vector<std::int64_t> ticks;  // the front end's ticks, by the clock
};

TestMachine g_machine;

void take_in_events() {
    auto& events = g_machine.events;
    while (!events.empty() && events.front().first <= g_machine.now) {
        const auto action = events.front().second;
        events.erase(events.begin());
        action();
    }
}

void note(const char* what) {
    g_machine.log.emplace_back(what);
}

void sleep_until(std::int64_t time) {
    g_machine.longest_sleep = std::max(g_machine.longest_sleep, time - g_machine.now);
    g_machine.now = std::max(g_machine.now, time);
}

void front_end_tick() {
    g_machine.ticks.push_back(g_machine.now);
    note("tick");
}

// The time of the event that ran last, as the machine's clock read when it was taken in.
std::int64_t g_taken_at = 0;

void at(std::int64_t time, std::function<void()> action) {
    g_machine.events.emplace_back(time, [action = std::move(action)] {
        g_taken_at = g_machine.now;
        action();
    });
}

class MachineRules : public ::testing::Test {
  protected:
    void SetUp() override {
        pc::reset();
        key_delivery::reset();
        machine_rules::reset();
        g_machine = TestMachine{};
    }
    static void install_front_end() {
        hooks::FrontEnd front_end;
        front_end.on_tick = front_end_tick;
        hooks::install(front_end);
    }
};

TEST_F(MachineRules, DelayGivesSeventyTicksASecondOnTheMachinesClock) {
    install_front_end();
    platform::delay(1000);
    EXPECT_EQ(g_machine.now, kSecond);
    ASSERT_EQ(g_machine.ticks.size(), 70u);
    EXPECT_EQ(g_machine.ticks[0], 14285715) << "1/70 s, rounded up";
    EXPECT_EQ(g_machine.ticks[6], 100 * kMillisecond) << "exact: no drift";
    EXPECT_EQ(g_machine.ticks[69], kSecond);
    EXPECT_LE(g_machine.longest_sleep, kEventLook) << "events are looked at between sleeps";
}

TEST_F(MachineRules, TimeHeldInADelayDoesNotCount) {
    install_front_end();
    std::int64_t held_from = 0;
    at(100 * kMillisecond, [&] {
        hooks::set_held(true);
        held_from = g_taken_at;
    });
    at(400 * kMillisecond, [] { hooks::set_held(false); });
    platform::delay(1000);
    const std::int64_t held = g_taken_at - held_from;
    EXPECT_GE(held, 300 * kMillisecond);
    EXPECT_EQ(g_machine.now, kSecond + held);
    EXPECT_EQ(g_machine.ticks.back(), kSecond + held) << "the wait's ticks move on by it too";
    const auto ticks_while_held =
        std::count_if(g_machine.ticks.begin(), g_machine.ticks.end(),
                      [&](std::int64_t tick) { return tick > held_from && tick <= g_taken_at; });
    EXPECT_EQ(g_machine.ticks.size() - ticks_while_held, 70u) << "the wait's own ticks";
}

TEST_F(MachineRules, EndRequestCutsTheDelayShortAndLeavesEscapeAlone) {
    install_front_end();
    pc::store_key('a', 0x1E);
    at(250 * kMillisecond, [] { hooks::request_end(); });
    platform::delay(1000);
    EXPECT_LT(g_machine.now, 250 * kMillisecond + kEventLook);
    const std::uint8_t* area = platform::bios_data_area();
    EXPECT_EQ(area[platform::kKeyboardBuffer], 27);
    EXPECT_EQ(area[platform::kKeyboardTail], platform::kKeyboardBuffer + 2) << "alone";
    const std::int64_t ended_at = g_machine.now;
    platform::delay(1000);
    EXPECT_EQ(g_machine.now, ended_at) << "later delays return at once";
}

TEST_F(MachineRules, FrameKeepsThePictureBeforeShowingTheNextThenTicks) {
    hooks::FrontEnd front_end;
    front_end.on_tick = [] {
        front_end_tick();
        if (g_machine.ticks.size() == 2) hooks::keep_picture(false);
    };
    hooks::install(front_end);
    hooks::keep_picture(true);
    platform::frame_complete();
    EXPECT_EQ(g_machine.log, (std::vector<std::string>{"sound", "tick", "sound", "tick", "sound",
                                                       "present", "tick"}));
    EXPECT_EQ(g_machine.ticks[1] - g_machine.ticks[0], machine_rules::kTickPeriodNs);
}

TEST_F(MachineRules, FastForwardShowsNothingWaitsNotAndHearsNothing) {
    install_front_end();
    hooks::set_fast_forward(true);
    hooks::set_held(true);
    const std::int16_t sample = 1;
    hooks::play_sound(&sample, 1);
    platform::frame_complete();
    platform::delay(1000);
    hooks::set_fast_forward(false);
    EXPECT_EQ(g_machine.log,
              (std::vector<std::string>{"unseen", "sound", "at once", "fast forward ended"}));
    EXPECT_EQ(g_machine.now, 0);
}

TEST_F(MachineRules, WithoutFrontEndNoHoldAndNoTicks) {
    hooks::set_held(true);
    platform::frame_complete();
    platform::delay(100);
    EXPECT_EQ(g_machine.now, 100 * kMillisecond);
    EXPECT_EQ(g_machine.log, (std::vector<std::string>{"present", "sound"}));
}

}  // namespace

namespace tarvelix::machine_rules {

const Machine kMachine = {
    [] {},                                             // wake
    take_in_events,                                    // take_in_events
    [] {},                                             // before_key_look
    [](const std::int16_t*, int) { note("queued"); },  // queue_sound
    [] { note("sound"); },                             // release_sound
    [] { note("fast forward ended"); },                // fast_forward_ended
    [] {},                                             // tick
    [] {},                                             // picture_completed
    [] { note("present"); },                           // present
    [] { note("unseen"); },                            // picture_unseen
    [](unsigned) { note("at once"); },                 // pass_at_once
    [] { return g_machine.now; },                      // now_ns
    sleep_until,                                       // sleep_until
    kEventLook,                                        // event_look_ns
    false,                                             // virtual_clock
};

}  // namespace tarvelix::machine_rules
