// The rules every machine follows (see machine_rules.h), and the hooks and platform calls that
// are the same on every machine.
#include "platform/pc/machine_rules.h"

#include <csignal>

#include "platform/hooks.h"
#include "platform/pc/key_delivery.h"
#include "platform/pc/pc.h"
#include "platform/platform.h"

namespace tarvelix::machine_rules {
namespace {

struct Holds {
    bool held = false;
    bool keep_picture = false;
    bool fast_forward = false;
};

Holds g_holds;
// A signal handler may ask for the end, so the flag is one it may set.
volatile std::sig_atomic_t g_end_requested = 0;

}  // namespace

bool standing_still() {
    return (g_holds.held || g_holds.keep_picture) && key_delivery::installed() &&
           !end_requested() && !g_holds.fast_forward;
}

bool held() {
    return g_holds.held;
}

bool keeping_picture() {
    return g_holds.keep_picture;
}

bool fast_forward() {
    return g_holds.fast_forward;
}

bool end_requested() {
    return g_end_requested != 0;
}

void request_end() {
    g_end_requested = 1;
}

void tick() {
    if (!key_delivery::installed()) return;
    kMachine.tick();
    key_delivery::tick();
}

void reset() {
    g_holds = Holds{};
    g_end_requested = 0;
}

}  // namespace tarvelix::machine_rules

namespace tarvelix::platform {

// The window, the colour registers and the keyboard buffer are the shared PC's own on every
// machine.
std::uint8_t* video_window() {
    return pc::window();
}

void set_colour_registers(int first, int count, const std::uint8_t* rgb) {
    pc::write_colour_registers(first, count, rgb);
}

void read_colour_registers(std::uint8_t* rgb) {
    pc::read_colour_registers(rgb);
}

// While the end is asked for, the buffer starts with Escape, so that the program's next look
// at the keys finds it first, whatever it flushed before.
std::uint8_t* bios_data_area() {
    machine_rules::kMachine.wake();
    machine_rules::kMachine.before_key_look();
    if (machine_rules::end_requested()) pc::put_escape_alone();
    return pc::bios_data_area();
}

}  // namespace tarvelix::platform

namespace tarvelix::hooks {

void take_input_now() {
    machine_rules::kMachine.wake();
    machine_rules::kMachine.take_in_events();
    key_delivery::hold_back_keys();
}

void set_held(bool held) {
    machine_rules::g_holds.held = held;
}

void keep_picture(bool held) {
    machine_rules::g_holds.keep_picture = held;
}

void set_fast_forward(bool on) {
    const bool ending = machine_rules::g_holds.fast_forward && !on;
    machine_rules::g_holds.fast_forward = on;
    if (ending) machine_rules::kMachine.fast_forward_ended();
}

void request_end() {
    machine_rules::request_end();
}

void play_sound(const std::int16_t* samples, int count) {
    if (count > 0 && !machine_rules::fast_forward())
        machine_rules::kMachine.queue_sound(samples, count);
}

}  // namespace tarvelix::hooks
