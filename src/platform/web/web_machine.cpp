// The web machine: the platform interface on the shared emulated PC, in a browser page, and
// the front end's hooks. The picture goes through the colour registers to a canvas, keys
// come by position from the page's keyboard events, controllers from the Gamepad API, sound
// goes to Web Audio, and 70 frames a second come from performance.now(). The program's
// start-up runs in main; from then on the machine runs the program's steps from the browser's
// timer (run_to_exit): each wake does what is due (a picture shown at its tick, the front
// end's ticks while held or waiting, the next step once a wait has passed) and asks the
// browser to wake it again, so the program never blocks the page. The browser's side of the
// machine is web_browser.js.
#include <emscripten.h>
#include <emscripten/eventloop.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <vector>

#include "platform/hooks.h"
#include "platform/pc/frame_pacer.h"
#include "platform/pc/key_delivery.h"
#include "platform/pc/keyboard_layout.h"
#include "platform/pc/machine_rules.h"
#include "platform/pc/pc.h"
#include "platform/pc/picture_layout.h"
#include "platform/pc/sample_mixer.h"
#include "platform/platform.h"
#include "platform/web/web_gamepads.h"
#include "platform/web/web_key_codes.h"
#include "platform/web/web_picture.h"

extern "C" {
// The browser's side (web_browser.js). Sizes are in device pixels.
void web_start();
void web_register_key_code(const char* code, int position);
int web_room_width();
int web_room_height();
void web_open_picture(int width, int height);
void web_close_picture();
// Shows the picture: the canvas (width x height picture pixels, each shown as enlarge_x x
// enlarge_y canvas pixels) takes the rectangles listed (rect_count of x, y, width, height in
// picture pixels) from the enlarged RGBA picture, and is laid out in the room as given;
// rgba is null in text mode. Then the sound waiting for the picture plays and the page looks
// at the frame, told the milliseconds of the game's work for it (game_ms) and of the waits
// since the last picture (slept_ms). Returns 1 when the page holds the machine until it
// calls web_wake, 0 when the machine goes on at once.
int web_show_picture(const std::uint8_t* rgba, int width, int height, const std::int32_t* rects,
                     int rect_count, int fit_x, int fit_y, int fit_width, int fit_height,
                     int enlarge_x, int enlarge_y, double game_ms, double slept_ms);
// Calls web_wake at due_ms on performance.now()'s clock (at once when it has passed), after
// a look at the controllers; a wake asked for earlier is forgotten.
void web_wake_at(double due_ms);
// The machine runs the program from the browser's timer from now on (the runtime stays
// alive while the page has it), or no longer (web_stop: no wake comes after it).
void web_run();
void web_stop();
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
// Where the machine stands between two wakes. A picture completed by a step is shown at its
// tick (after a hold that keeps the picture before it on show), then the machine stands
// still while held and ends the frame; before the next step it passes the program's wait.
enum class Phase {
    kStep,        // the next step is due
    kBeforeStep,  // the program's wait (or its end) is looked at next
    kWaiting,     // passing the program's wait, with the front end's ticks
    kCompleted,   // a step completed a picture
    kShowing,     // the picture, converted, is shown at its tick
    kShown,       // the picture is on show: the hold of the machine, then the frame's end
    kHolding,     // standing still, with the front end's ticks, then back to resume_phase
};

struct Run {
    platform::SteppedProgram program{};
    bool running = false;  // the browser's timer runs the steps
    Phase phase = Phase::kBeforeStep;
    Phase resume_phase = Phase::kBeforeStep;  // where a hold goes on
    double due_ms = 0;                        // kShowing: the picture's tick
    double wait_until_ms = 0;                 // kWaiting: the end of the wait
    double next_tick_ms = 0;                  // kWaiting, kHolding: the front end's next tick
    double held_from_ms = 0;                  // kHolding: when the hold began
    double work_began_ms = 0;                 // when the step now running began
    double slept_ms = 0;                      // time waited or held since the last picture
};

frame_pacer::FramePacer g_pacer;
ShownPicture g_shown;
Run g_run;
bool g_started = false;
sample_mixer::Mixer g_sound_queued;  // the front end's sounds since the last picture

void start() {
    if (g_started) return;
    g_started = true;
    g_run.work_began_ms = emscripten_get_now();
    web_start();
    for (std::size_t i = 0; i < kKeyCodeNameCount; ++i) {
        web_register_key_code(kKeyCodeNames[i].code, kKeyCodeNames[i].position);
    }
}

// Hands the sounds queued since the last picture to the page, mixed: to be heard with the
// next picture, or at once (at the start of a wait or while held, when no picture comes
// first).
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

// When the picture ready now is due, in milliseconds on performance.now()'s clock.
double next_due_ms(double now_ms) {
    const auto now_ns = static_cast<std::int64_t>(now_ms * kNanosecondsPerMillisecond);
    return static_cast<double>(frame_pacer::next_frame_time(&g_pacer, now_ns)) /
           kNanosecondsPerMillisecond;
}

// The picture's layout in the room now.
picture_layout::Layout current_layout(const pc::ModeSize& size) {
    return picture_layout::lay_out({size.width, size.height},
                                   {web_room_width(), web_room_height()});
}

// A picture completed and converted, not shown yet.
struct PendingPicture {
    bool graphics;   // false: the text screen, no picture
    double game_ms;  // the game's work for it, from the start of its step
    // The picture's own pixels when another picture followed it in the same step (a round's
    // empty board, then its first frame): g_shown holds the later one.
    std::unique_ptr<ShownPicture> copy;
};

std::deque<PendingPicture> g_pending;          // oldest first
std::unique_ptr<ShownPicture> g_copy_on_show;  // the copy whose pixels the page was given last

// Converts the picture just completed, at the enlargement the room asks for now: converted at
// once, since the step goes on, and shown at its tick, so that pictures appear at even
// intervals whatever the conversion costs.
void convert_completed_picture() {
    PendingPicture picture{pc::in_graphics_mode(), 0, nullptr};
    if (!g_pending.empty() && g_pending.back().graphics && !g_pending.back().copy)
        g_pending.back().copy = std::make_unique<ShownPicture>(g_shown);
    if (picture.graphics) {
        const pc::ModeSize size = pc::mode_size(static_cast<std::uint16_t>(pc::current_mode()));
        const picture_layout::Layout layout = current_layout(size);
        update_shown_picture(pc::video_memory(), size.width, size.height,
                             pc::shown_colour_registers(), std::max(1, layout.enlarge_x),
                             std::max(1, layout.enlarge_y), &g_shown);
    }
    picture.game_ms = emscripten_get_now() - g_run.work_began_ms;
    g_pending.push_back(std::move(picture));
}

// Shows the oldest picture waiting and lets the page look at it; true when the page holds the
// machine.
bool show_picture() {
    const double slept_ms = g_run.slept_ms;
    g_run.slept_ms = 0;
    PendingPicture picture = std::move(g_pending.front());
    g_pending.pop_front();
    if (!picture.graphics || !pc::in_graphics_mode()) {
        return web_show_picture(nullptr, 0, 0, nullptr, 0, 0, 0, 0, 0, 1, 1, picture.game_ms,
                                slept_ms) != 0;
    }
    if (picture.copy) g_copy_on_show = std::move(picture.copy);
    const ShownPicture& shown = g_copy_on_show ? *g_copy_on_show : g_shown;
    const pc::ModeSize size{shown.width, shown.height};
    const picture_layout::Layout layout = current_layout(size);
    static_assert(sizeof(PictureRect) == 4 * sizeof(std::int32_t),
                  "rectangles go to the page as four numbers each");
    const bool held =
        web_show_picture(shown.rgba.data(), shown.width, shown.height,
                         reinterpret_cast<const std::int32_t*>(shown.changed.data()),
                         static_cast<int>(shown.changed.size()), layout.fit.x, layout.fit.y,
                         layout.fit.width, layout.fit.height, shown.enlarge_x, shown.enlarge_y,
                         picture.game_ms, slept_ms) != 0;
    // The page has drawn the copy's pixels; the next picture is drawn from g_shown.
    g_copy_on_show.reset();
    return held;
}

// The picture's tick, with the sound played for it.
void prepare_picture(double now_ms) {
    release_sound(false);
    g_run.due_ms = next_due_ms(now_ms);
}

// The front end's tick after the one due at tick_ms, given at now_ms: a period on, or a period
// from now after a stall (a hidden tab), so that no burst of ticks follows it.
double next_tick_after(double tick_ms, double now_ms) {
    const double next = tick_ms + kTickMs;
    return next > now_ms ? next : now_ms + kTickMs;
}

// Stands still from now until the holds are let go (or the end is asked for), then goes on
// at resume.
void begin_hold(double now_ms, Phase resume) {
    // What was played for the picture now held is heard with it.
    release_sound(true);
    g_run.resume_phase = resume;
    g_run.held_from_ms = now_ms;
    g_run.next_tick_ms = now_ms + kTickMs;
    g_run.phase = Phase::kHolding;
}

// The program's wait of ms milliseconds begins now.
void begin_wait(double now_ms, unsigned ms) {
    release_sound(true);
    key_delivery::delay_begins();
    g_run.wait_until_ms = now_ms + ms;
    g_run.next_tick_ms = now_ms + kTickMs;
    g_run.slept_ms += ms;
    g_run.phase = Phase::kWaiting;
}

[[noreturn]] void finish_run() {
    g_run.running = false;
    web_stop();
    std::exit(g_run.program.exit_status());
}

// One look at the phase: true to look again at once, false when the machine waits for the
// browser (a wake asked for, or the page's hold).
bool advance_phase() {
    const double now = emscripten_get_now();
    switch (g_run.phase) {
        case Phase::kStep:
            g_run.work_began_ms = now;
            g_run.phase = Phase::kBeforeStep;
            // A step that completes a picture moves the phase on to kCompleted.
            g_run.program.step();
            return true;
        case Phase::kBeforeStep:
            if (g_run.program.ended()) finish_run();
            if (const unsigned ms = g_run.program.wait_ms()) {
                begin_wait(now, ms);
            } else {
                g_run.phase = Phase::kStep;
            }
            return true;
        case Phase::kWaiting:
            // Time held does not count; the end request cuts the wait short.
            if (machine_rules::end_requested() || now >= g_run.wait_until_ms) {
                g_run.phase = Phase::kStep;
                return true;
            }
            if (machine_rules::standing_still()) {
                begin_hold(now, Phase::kWaiting);
                return true;
            }
            if (now >= g_run.next_tick_ms) {
                machine_rules::tick();
                g_run.next_tick_ms = next_tick_after(g_run.next_tick_ms, now);
                return true;
            }
            web_wake_at(std::min(g_run.wait_until_ms, g_run.next_tick_ms));
            return false;
        case Phase::kCompleted:
            // A hold that keeps the picture on show comes before the next one is shown.
            if (machine_rules::keeping_picture() && machine_rules::standing_still()) {
                begin_hold(now, Phase::kCompleted);
                return true;
            }
            prepare_picture(now);
            g_run.phase = Phase::kShowing;
            return true;
        case Phase::kShowing:
            if (now < g_run.due_ms) {
                web_wake_at(g_run.due_ms);
                return false;
            }
            g_run.phase = Phase::kShown;
            return !show_picture();
        case Phase::kShown:
            if (machine_rules::standing_still()) {
                begin_hold(now, Phase::kShown);
                return true;
            }
            key_delivery::picture_complete();
            machine_rules::tick();
            g_run.phase = g_pending.empty() ? Phase::kBeforeStep : Phase::kCompleted;
            return true;
        case Phase::kHolding:
            if (!machine_rules::standing_still()) {
                if (g_run.resume_phase == Phase::kWaiting) {
                    // The wait goes on for the time it had left.
                    g_run.wait_until_ms += now - g_run.held_from_ms;
                    g_run.next_tick_ms = now + kTickMs;
                }
                g_run.slept_ms += now - g_run.held_from_ms;
                g_run.phase = g_run.resume_phase;
                return true;
            }
            if (now >= g_run.next_tick_ms) {
                machine_rules::tick();
                // No picture comes while held: what the tick played is heard at once.
                release_sound(true);
                g_run.next_tick_ms = next_tick_after(g_run.next_tick_ms, now);
                return true;
            }
            web_wake_at(g_run.next_tick_ms);
            return false;
    }
    return false;
}

void run_phases() {
    while (advance_phase()) {
    }
}

void do_nothing() {}

void queue_sound(const std::int16_t* samples, int count) {
    sample_mixer::mix_in(&g_sound_queued, samples, count);
}

void release_sound_now() {
    release_sound(true);
}

// The picture the fast forward ended on is shown once the step returns.
void show_after_fast_forward() {
    convert_completed_picture();
    g_run.phase = Phase::kCompleted;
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

// The page asks for the end of the program (it starts another one), as closing a window
// does: the machine's next wake, a tick away at most while it waits or is held, ends it.
EMSCRIPTEN_KEEPALIVE void web_request_end() {
    hooks::request_end();
}

// The browser's timer (web_wake_at) or the end of the page's hold of the machine: the
// machine does what is due and asks for its next wake.
EMSCRIPTEN_KEEPALIVE void web_wake() {
    if (web_machine::g_run.running) web_machine::run_phases();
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
    g_pending.clear();
    web_open_picture(size.width, size.height);
    return kVbeSuccess;
}

void vbe_set_window(std::uint16_t position) {
    pc::select_window(position);
}

void vga_set_mode(std::uint8_t mode) {
    if (mode != kTextMode) return;
    start();
    web_close_picture();
    web_show_overlay(nullptr, 0, 0);
    pc::set_text_mode();
}

void frame_complete() {
    start();
    pc::picture_completed();
    // Frames played again in a fast forward are not shown.
    if (machine_rules::fast_forward()) return;
    convert_completed_picture();
    // Shown by the machine's run once the step that completed it returns.
    g_run.phase = Phase::kCompleted;
}

// Only the program's waits pass time on this machine, between its steps (run_to_exit); a
// delay called inside a step cannot wait in a browser page and returns at once.
void delay(unsigned) {}

void run_to_exit(const SteppedProgram& program) {
    if (program.ended()) std::exit(program.exit_status());
    start();
    g_run.program = program;
    g_run.running = true;
    web_run();
    run_phases();
    // main returns to the browser; its timer and the page's events go on with the game.
    emscripten_unwind_to_js_event_loop();
}

// Real time is the world's: the machine keeps no clock or count of its own to put back.
MachineCounters machine_counters() {
    return {0, 0};
}

void restore_machine_counters(const MachineCounters&) {}

}  // namespace tarvelix::platform

namespace tarvelix::hooks {

using namespace web_machine;

// The page saves no screenshots: the browser's own tools do.
void set_screenshot_folder(const char*) {}

void show_status(const char* text) {
    web_show_status(text);
}

// The browser shows the canvas at the display's refreshes whatever is asked.
void set_vsync(bool) {}

// The page lays the picture out itself: no window of the machine's own.
WindowPlacement window_placement() {
    return {};
}

void set_window_placement(const WindowPlacement&) {}

// The page shows the game's end itself, and the next picture where the last one was.
void keep_window(bool) {}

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

// The web machine cannot wait inside a call: it runs the rules from its timer (run_phases) and
// takes none of the blocking parts.
namespace tarvelix::machine_rules {

const Machine kMachine = {
    web_machine::do_nothing,  // wake
    // Events reach the machine only while the program yields, so all that are pending are in
    // already whenever it looks.
    web_machine::do_nothing,               // take_in_events
    web_machine::do_nothing,               // before_key_look
    web_machine::queue_sound,              // queue_sound
    web_machine::release_sound_now,        // release_sound
    web_machine::show_after_fast_forward,  // fast_forward_ended
    web_machine::do_nothing,               // tick
    nullptr,                               // picture_completed
    nullptr,                               // present
    nullptr,                               // picture_unseen
    nullptr,                               // pass_at_once
    nullptr,                               // now_ns
    nullptr,                               // sleep_until
    0,                                     // event_look_ns
    false,                                 // virtual_clock
};

}  // namespace tarvelix::machine_rules
