// The web machine: the platform interface on the shared emulated PC, in a browser page, and
// the front end's hooks. The picture goes through the colour registers to a canvas, keys
// come by position from the page's keyboard events, controllers from the Gamepad API, sound
// goes to Web Audio, and 70 frames a second come from performance.now(). The program runs as one
// long call that yields to the browser (through Asyncify) at every frame, every delay and every
// tick while held; the browser's side of the machine is web_browser.js.
#include <emscripten.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/frame_pacer.h"
#include "platform/hooks.h"
#include "platform/key_delivery.h"
#include "platform/keyboard_layout.h"
#include "platform/pc.h"
#include "platform/picture_layout.h"
#include "platform/platform.h"
#include "platform/sample_mixer.h"
#include "platform/web_gamepads.h"
#include "platform/web_key_codes.h"
#include "platform/web_picture.h"

extern "C" {
// The browser's side (web_browser.js). Sizes are in device pixels.
void web_start();
void web_register_key_code(const char* code, int position);
int web_room_width();
int web_room_height();
void web_open_picture(int width, int height);
void web_close_picture();
// At due_ms on performance.now()'s clock, updates the canvas's picture from the RGBA
// picture (width x height) in the runs of rows listed (run_count pairs of first row and end
// row), lays it out in the room as given and lets the page look at the frame; yields to
// the browser meanwhile. rgba is null in text mode.
void web_present_at(double due_ms, const std::uint8_t* rgba, int width, int height,
                    const std::int32_t* runs, int run_count, int fit_x, int fit_y, int fit_width,
                    int fit_height, int enlarge_x, int enlarge_y);
// Yields to the browser for ms milliseconds.
void web_sleep(double ms);
// Lays the overlay (RGBA, width x height device pixels) over the whole room, one pixel per
// device pixel; a null rgba takes it away.
void web_show_overlay(const std::uint8_t* rgba, int width, int height);
// What the player's keyboard layout prints on the key at a KeyboardEvent.code position, as
// UTF-8 into label (size bytes at most, ended by a zero); empty where the browser does not
// tell the layout.
void web_key_label(const char* code, char* label, int size);
// The line of text the page shows beside the picture.
void web_show_status(const char* text);
// Sound: count samples at hooks::kSampleRate to play with the next picture shown, or at once
// with now set.
void web_play_sound(const std::int16_t* samples, int count, int now);
}

namespace web_machine {
namespace {

constexpr std::uint8_t kVbeFailure = 0x00;
constexpr double kNanosecondsPerMillisecond = 1e6;
constexpr double kTickMs = 1000.0 / hooks::kTicksPerSecond;

// A page has no process to inherit a umask from, and Emscripten's C library starts with
// 0777, which leaves every file the program makes through a temporary file (the recording)
// without permissions, so that the page cannot read it back: the usual 022 instead, set
// before main.
[[maybe_unused]] const mode_t g_umask_before = ::umask(022);

frame_pacer::FramePacer g_pacer;
ShownPicture g_shown;
bool g_started = false;
bool g_held = false;
bool g_keep_picture = false;
bool g_fast_forward = false;
bool g_end_requested = false;
sample_mixer::Mixer g_sound_queued;  // the front end's sounds since the last picture

void start() {
    if (g_started) return;
    g_started = true;
    web_start();
    for (std::size_t i = 0; i < kKeyCodeNameCount; ++i) {
        web_register_key_code(kKeyCodeNames[i].code, kKeyCodeNames[i].position);
    }
}

// Hands the sounds queued since the last picture to the page, mixed: to be heard with the
// next picture, or at once (at the start of a delay, when no picture comes first).
void release_sound(bool now) {
    if (g_sound_queued.waiting.empty()) return;
    std::vector<std::int16_t> samples(g_sound_queued.waiting.size());
    sample_mixer::take(&g_sound_queued, samples.data(), static_cast<int>(samples.size()));
    web_play_sound(samples.data(), static_cast<int>(samples.size()), now ? 1 : 0);
}

void report(hooks::EventKind kind) {
    hooks::Event event;
    event.kind = kind;
    key_delivery::report(event);
}

bool standing_still() {
    return (g_held || g_keep_picture) && !g_end_requested;
}

// While held, the machine yields a frame period at a time and gives the front end its
// ticks, until the hold ends or the end is asked for.
void stand_still() {
    // What was played for the picture now held is heard with it.
    if (standing_still()) release_sound(true);
    while (standing_still()) {
        web_sleep(kTickMs);
        key_delivery::tick();
        // No picture comes while held: what the tick played is heard at once.
        release_sound(true);
    }
}

// When the picture ready now is due, in milliseconds on performance.now()'s clock.
double next_due_ms() {
    const auto now_ns =
        static_cast<std::int64_t>(emscripten_get_now() * kNanosecondsPerMillisecond);
    return static_cast<double>(frame_pacer::next_frame_time(&g_pacer, now_ns)) /
           kNanosecondsPerMillisecond;
}

// Brings the canvas's picture up to date with video memory, in the colours of the registers
// given, and shows it at its tick.
void present_picture(const std::uint8_t* registers = pc::colour_registers()) {
    const pc::ModeSize size = pc::mode_size(static_cast<std::uint16_t>(pc::current_mode()));
    update_shown_picture(pc::video_memory(), size.width, size.height, registers, &g_shown);
    const picture_layout::Layout layout =
        picture_layout::lay_out({size.width, size.height}, {web_room_width(), web_room_height()});
    static_assert(sizeof(RowRun) == 2 * sizeof(std::int32_t), "runs go to the page as pairs");
    web_present_at(next_due_ms(), g_shown.rgba.data(), size.width, size.height,
                   reinterpret_cast<const std::int32_t*>(g_shown.changed.data()),
                   static_cast<int>(g_shown.changed.size()), layout.fit.x, layout.fit.y,
                   layout.fit.width, layout.fit.height, layout.enlarge_x, layout.enlarge_y);
}

}  // namespace
}  // namespace web_machine

// What the page's keyboard, window and controllers give the machine, called by
// web_browser.js between two yields of the program, never while it runs.
extern "C" {

// A press of the key at a position (a USB HID usage) with the modifier bits of
// keyboard_layout. Returns the keyboard_layout::KeyAction decided, so that the page can
// keep the browser from acting on the keys the machine takes. Keys go to the BIOS buffer
// through the shared delivery, which stores them as they come unless a front end is
// installed.
EMSCRIPTEN_KEEPALIVE int web_key_down(int position, int modifiers, int repeat) {
    const auto code = static_cast<keyboard_layout::KeyPosition>(position);
    const keyboard_layout::KeyDecision decision = keyboard_layout::decide_key(
        code, static_cast<keyboard_layout::Modifiers>(modifiers), repeat != 0);
    if (decision.action == keyboard_layout::KeyAction::kStore) {
        key_delivery::key_down({position, decision.key.character,
                                keyboard_layout::plain_character(code), decision.key.scan,
                                repeat != 0});
    } else if (decision.action == keyboard_layout::KeyAction::kPauseKey) {
        web_machine::report(hooks::EventKind::kPauseKey);
    }
    return static_cast<int>(decision.action);
}

EMSCRIPTEN_KEEPALIVE void web_key_up(int position) {
    key_delivery::key_up(position);
}

// The page lost the keyboard (another window or tab has it, or the page is hidden): the
// keys held now count as released, since their releases go elsewhere.
EMSCRIPTEN_KEEPALIVE void web_focus_lost() {
    key_delivery::release_keyboard();
    web_machine::report(hooks::EventKind::kFocusLost);
}

// A controller of the Gamepad API, known by the browser's index for it: plugged in or
// unplugged.
EMSCRIPTEN_KEEPALIVE void web_controller_present(int controller, int present) {
    hooks::Event event;
    event.kind =
        present != 0 ? hooks::EventKind::kControllerAdded : hooks::EventKind::kControllerRemoved;
    event.controller = controller;
    key_delivery::report(event);
}

// A button of the standard mapping went down or up, or a trigger moved (value 0 to 1).
EMSCRIPTEN_KEEPALIVE void web_controller_button(int controller, int index, int down, double value) {
    const web_machine::GamepadPart part = web_machine::part_of_button(index);
    hooks::Event event;
    event.controller = controller;
    if (part.is_axis) {
        event.kind = hooks::EventKind::kControllerAxis;
        event.axis = part.axis;
        event.value = web_machine::axis_value(value);
    } else {
        event.kind = hooks::EventKind::kControllerButton;
        event.button = part.button;
        event.down = down != 0;
    }
    key_delivery::report(event);
}

// A stick's axis of the standard mapping moved (value -1 to 1).
EMSCRIPTEN_KEEPALIVE void web_controller_axis(int controller, int index, double value) {
    hooks::Event event;
    event.kind = hooks::EventKind::kControllerAxis;
    event.controller = controller;
    if (!web_machine::axis_of(index, &event.axis)) return;
    event.value = web_machine::axis_value(value);
    key_delivery::report(event);
}
}

namespace tarvelix::platform {

using namespace web_machine;

std::uint8_t vbe_set_mode(std::uint16_t mode) {
    start();
    const pc::ModeSize size = pc::mode_size(mode);
    if (size.width == 0) return kVbeFailure;
    pc::set_graphics_mode(mode);
    // The canvas starts blank: the first picture is drawn whole.
    g_shown = ShownPicture{};
    web_open_picture(size.width, size.height);
    return kVbeSuccess;
}

void vbe_set_window(std::uint16_t position) {
    pc::select_window(position);
}

std::uint8_t* video_window() {
    return pc::window();
}

void vga_set_mode(std::uint8_t mode) {
    if (mode != kTextMode) return;
    start();
    web_close_picture();
    web_show_overlay(nullptr, 0, 0);
    pc::set_text_mode();
}

void set_colour_registers(int first, int count, const std::uint8_t* rgb) {
    pc::write_colour_registers(first, count, rgb);
}

void read_colour_registers(std::uint8_t* rgb) {
    pc::read_colour_registers(rgb);
}

std::uint8_t* bios_data_area() {
    // While the end is asked for, the buffer starts with Escape, so that the program's next
    // look at the keys finds it first, whatever it flushed before.
    if (g_end_requested) pc::put_escape_alone();
    return pc::bios_data_area();
}

void frame_complete() {
    start();
    pc::picture_completed();
    if (g_fast_forward) return;
    // A hold that keeps the picture on show comes before the next one is shown.
    if (g_keep_picture) stand_still();
    release_sound(false);
    // The picture is converted first and shown at the tick, so that it appears at even
    // intervals whatever the conversion costs.
    if (pc::in_graphics_mode()) {
        present_picture();
    } else {
        web_present_at(next_due_ms(), nullptr, 0, 0, nullptr, 0, 0, 0, 0, 0, 1, 1);
    }
    stand_still();
    key_delivery::picture_complete();
    key_delivery::tick();
}

// The delay's time passes in yields no longer than a tick, with the front end's ticks
// between them; time held does not count, and the end request cuts it short.
// Real time is the world's: the machine keeps no clock or count of its own to put back.
MachineCounters machine_counters() {
    return {0, 0};
}

void restore_machine_counters(const MachineCounters&) {}

void delay(unsigned ms) {
    start();
    if (g_fast_forward) return;
    release_sound(true);
    key_delivery::delay_begins();
    double until = emscripten_get_now() + ms;
    double next_tick = emscripten_get_now() + kTickMs;
    while (!g_end_requested) {
        if (standing_still()) {
            const double held_from = emscripten_get_now();
            stand_still();
            until += emscripten_get_now() - held_from;
            next_tick = emscripten_get_now() + kTickMs;
            continue;
        }
        const double now = emscripten_get_now();
        if (now >= until) break;
        web_sleep(std::min(until, next_tick) - now);
        if (emscripten_get_now() >= next_tick) {
            key_delivery::tick();
            next_tick += kTickMs;
        }
    }
}

}  // namespace tarvelix::platform

namespace tarvelix::hooks {

using namespace web_machine;

// Events reach the machine only while the program yields, so all that are pending are in
// already: from now the delivery holds keys back until the frame ends.
void take_input_now() {
    key_delivery::hold_back_keys();
}

void set_held(bool held) {
    g_held = held;
}

void request_end() {
    g_end_requested = true;
}

// The page saves no screenshots: the browser's own tools do.
void set_screenshot_folder(const char*) {}

void show_status(const char* text) {
    web_show_status(text);
}

// The browser shows the canvas at the display's refreshes whatever is asked.
void set_vsync(bool) {}

void play_sound(const std::int16_t* samples, int count) {
    if (!g_fast_forward) sample_mixer::mix_in(&g_sound_queued, samples, count);
}

void keep_picture(bool held) {
    g_keep_picture = held;
}

void set_fast_forward(bool on) {
    const bool ending = g_fast_forward && !on;
    g_fast_forward = on;
    // In the colours it was completed in: a crash turns its worm white after that.
    if (ending && pc::in_graphics_mode()) present_picture(pc::shown_colour_registers());
}

// The overlay covers the picture's room at its size in device pixels, so that it is sharp
// whatever the room's size; in text mode no picture is shown and neither is an overlay.
OverlayArea overlay_area() {
    OverlayArea area;
    if (!g_started || !pc::in_graphics_mode()) return area;
    const pc::ModeSize size = pc::mode_size(static_cast<std::uint16_t>(pc::current_mode()));
    const picture_layout::Size room{web_room_width(), web_room_height()};
    if (room.width <= 0 || room.height <= 0) return area;
    const picture_layout::Layout layout = picture_layout::lay_out({size.width, size.height}, room);
    area.width = room.width;
    area.height = room.height;
    area.picture_x = layout.fit.x;
    area.picture_y = layout.fit.y;
    area.picture_width = layout.fit.width;
    area.picture_height = layout.fit.height;
    return area;
}

void show_overlay(const std::uint8_t* rgba, int width, int height) {
    const OverlayArea area = overlay_area();
    const bool fits = area.width > 0 && width == area.width && height == area.height;
    web_show_overlay(rgba != nullptr && fits ? rgba : nullptr, width, height);
}

const char* key_label(std::uint8_t character) {
    static char label[32];
    label[0] = '\0';
    if (!g_started) return label;
    const keyboard_layout::KeyPosition position =
        keyboard_layout::position_with_plain_character(character);
    if (position == 0) return label;
    for (std::size_t i = 0; i < kKeyCodeNameCount; ++i) {
        if (kKeyCodeNames[i].position != position) continue;
        web_key_label(kKeyCodeNames[i].code, label, static_cast<int>(sizeof label));
        break;
    }
    return label;
}

}  // namespace tarvelix::hooks
