// The SDL machine: the platform interface on the shared emulated PC, with a real window, the
// keyboard by position, 70 frames a second of real time, and an end through the game's own
// Escape; and the front end's hooks, with game controllers and sound. Without a display it runs on,
// keys then coming from the terminal.
#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/hooks.h"
#include "platform/pc/key_delivery.h"
#include "platform/pc/machine_rules.h"
#include "platform/pc/pc.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_controllers.h"
#include "platform/sdl/sdl_ending.h"
#include "platform/sdl/sdl_keymap.h"
#include "platform/sdl/sdl_pacing.h"
#include "platform/sdl/sdl_refresh_schedule.h"
#include "platform/sdl/sdl_screenshot.h"
#include "platform/sdl/sdl_sound.h"
#include "platform/sdl/sdl_terminal.h"
#include "platform/sdl/sdl_window.h"

namespace tarvelix::sdl_machine {
namespace {

constexpr std::uint8_t kVbeFailure = 0x00;
constexpr std::int64_t kNanosecondsPerMillisecond = 1000000;
// A delay sleeps in steps this long at most, handling window events between them.
constexpr std::int64_t kDelayStepNs = 5 * kNanosecondsPerMillisecond;
// bios_data_area looks for new events at most this often. The game reads the buffer and
// flushes it right after; a look between the two would put keys in only to be flushed
// unseen. Skipped, they stay queued for the next look.
constexpr std::int64_t kEventLookIntervalNs = kNanosecondsPerMillisecond;

enum class Display { kNotProbed, kWindow, kNone };

Display g_display = Display::kNotProbed;
FramePacer g_pacer;
RefreshClock g_refresh;
std::int64_t g_last_event_look_ns = 0;
// The colour registers as they were when the picture on the screen was converted: a
// screenshot shows those colours, as the screen does, even after the registers changed.
std::uint8_t g_shown_registers[platform::kPaletteBytes];
bool g_picture_shown = false;
bool g_keep_window = false;  // the text mode leaves the window open
std::string g_screenshot_folder;

// SDL's invisible drivers: counted as no display unless the user chose one of them.
bool is_invisible_driver(const char* name) {
    return name == nullptr || std::strcmp(name, "offscreen") == 0 ||
           std::strcmp(name, "dummy") == 0;
}

// Whether the X server went away: nothing may be asked of it then.
volatile bool g_display_lost = false;

void shut_down() {
    close_sound();
    close_controllers();
    // Closing the window through a dead connection waits for ever for the server's answer.
    if (g_display_lost) return;
    close_picture_window();
    SDL_Quit();
}

// Xlib's handler for a lost connection to the X server: the program ends as Xlib's own
// handler ends it, with status 1, but its exit handlers leave the window alone.
int on_display_lost(void*) {
    g_display_lost = true;
    std::fputs("tarvelix: the connection to the X server is lost\n", stderr);
    std::exit(1);
}

// SDL loads Xlib itself; its handler is set through the library SDL loaded.
void catch_lost_display() {
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") != 0) return;
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (xlib == nullptr) return;
    using Handler = int (*)(void*);
    using SetHandler = Handler (*)(Handler);
    const auto set = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetIOErrorHandler"));
    if (set != nullptr) set(on_display_lost);
    dlclose(xlib);
}

void go_without_display() {
    g_display = Display::kNone;
    // With neither a window nor a terminal nobody can press Escape: end at once.
    if (!start_terminal_keys()) machine_rules::request_end();
}

void probe_display() {
    if (g_display != Display::kNotProbed) return;
    // The machine catches the signals itself; SDL would turn them into window events.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    std::atexit(shut_down);
    // A front end's sounds play whether or not there is a window.
    if (key_delivery::installed()) start_sound();
    const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
    const bool user_chose = chosen != nullptr && chosen[0] != '\0';
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        if (user_chose || !is_invisible_driver(SDL_GetCurrentVideoDriver())) {
            g_display = Display::kWindow;
            catch_lost_display();
            SDL_StopTextInput();
            if (key_delivery::installed()) start_controllers();
            return;
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    go_without_display();
}

void report_screenshot(const std::string& path) {
    hooks::Event event;
    event.kind = hooks::EventKind::kScreenshotSaved;
    event.text = path.c_str();
    key_delivery::report(event);
}

void take_screenshot() {
    if (!g_picture_shown || !picture_window_open()) return;
    std::string error;
    const std::string path = save_screenshot(pc::video_memory(), window_picture_size(),
                                             g_shown_registers, &error, g_screenshot_folder);
    if (path.empty()) std::fprintf(stderr, "tarvelix: screenshot not saved: %s\n", error.c_str());
    report_screenshot(path);
}

// What the window shows, the front end's overlay included, in the window's output size.
void take_window_screenshot() {
    if (!g_picture_shown || !picture_window_open()) return;
    std::vector<std::uint8_t> rgb;
    const Size output = read_window_output(&rgb);
    std::string error = "the window's output cannot be read";
    const std::string path = output.width > 0
                                 ? save_window_screenshot(rgb, output, &error, g_screenshot_folder)
                                 : std::string();
    if (path.empty()) std::fprintf(stderr, "tarvelix: screenshot not saved: %s\n", error.c_str());
    report_screenshot(path);
}

void report_simple(hooks::EventKind kind) {
    hooks::Event event;
    event.kind = kind;
    key_delivery::report(event);
}

// Key presses go to the BIOS buffer through the shared delivery, which stores them as they
// come unless a front end is installed.
void handle_key(const SDL_KeyboardEvent& event) {
    const SDL_Scancode code = event.keysym.scancode;
    const KeyDecision decision = decide_key(code, event.keysym.mod, event.repeat != 0);
    switch (decision.action) {
        case KeyAction::kStore:
            key_delivery::key_down({code, decision.key.character, plain_character(code),
                                    decision.key.scan, event.repeat != 0});
            break;
        case KeyAction::kScreenshot:
            take_screenshot();
            break;
        case KeyAction::kWindowScreenshot:
            take_window_screenshot();
            break;
        case KeyAction::kToggleFullscreen:
            toggle_fullscreen();
            break;
        case KeyAction::kPauseKey:
            report_simple(hooks::EventKind::kPauseKey);
            break;
        case KeyAction::kIgnore:
            break;
    }
}

// The window no longer gets the keyboard: the keys held now count as released, since their
// releases go elsewhere.
void lose_focus() {
    key_delivery::release_keyboard();
    report_simple(hooks::EventKind::kFocusLost);
}

void handle_window_change(const SDL_Event& event) {
    switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            machine_rules::request_end();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            lose_focus();
            break;
        default:
            break;
    }
    handle_window_event(event);
}

void handle_event(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            machine_rules::request_end();
            break;
        case SDL_KEYDOWN:
            handle_key(event.key);
            break;
        case SDL_KEYUP:
            key_delivery::key_up(event.key.keysym.scancode);
            break;
        case SDL_WINDOWEVENT:
            handle_window_change(event);
            break;
        case SDL_MOUSEMOTION:
            handle_window_event(event);
            break;
        default:
            handle_controller_event(event);
            break;
    }
}

// Takes in the window's events and the terminal's keys.
void pump_events() {
    g_last_event_look_ns = monotonic_ns();
    if (g_display == Display::kWindow) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) handle_event(event);
    }
    std::vector<BiosKey> typed;
    read_terminal_keys(&typed);
    for (const BiosKey& key : typed) {
        key_delivery::key_down({key_delivery::kUntrackedKey, key.character,
                                plain_character_at(key.scan), key.scan, false});
    }
}

bool showing_picture() {
    return picture_window_open() && pc::in_graphics_mode();
}

// The picture in video memory, in the colours of the registers given.
void prepare_shown_picture(const std::uint8_t* registers = pc::colour_registers()) {
    std::memcpy(g_shown_registers, registers, sizeof g_shown_registers);
    prepare_picture(pc::video_memory(), g_shown_registers);
    g_picture_shown = true;
}

// The display's refreshes as the window's presents have shown them so far; a display of
// another rate is learnt anew.
RefreshClock& refresh_clock() {
    const std::int64_t period = vsync_period_ns();
    if (period != g_refresh.period_ns) g_refresh = RefreshClock{period};
    return g_refresh;
}

// The finished picture is shown at the newest refresh before its successor is due, then the
// machine waits until it is due itself: the game keeps its own clock, and the display shows
// the newest picture at each refresh.
void show_at_refresh(std::int64_t due_ns) {
    bool shown = false;
    for (;;) {
        RefreshClock& clock = refresh_clock();
        const RefreshStep step = next_refresh_step(clock, shown, monotonic_ns(), due_ns);
        if (step.action == RefreshAction::kWaitForDue) {
            sleep_until(step.until_ns);
            return;
        }
        if (step.action == RefreshAction::kSleep) {
            sleep_until(step.until_ns);
            continue;
        }
        show_picture();
        refresh_seen(&clock, monotonic_ns());
        shown = true;
    }
}

// The completed picture, converted first and shown at its tick, so that it appears at even
// intervals whatever the conversion costs; then the sound played for it.
void present() {
    const bool showing = showing_picture();
    if (showing) prepare_shown_picture();
    const std::int64_t due = next_frame_time(&g_pacer, monotonic_ns());
    if (showing && vsync_period_ns() > 0) {
        show_at_refresh(due);
    } else {
        sleep_until(due);
        if (showing) show_picture();
    }
    release_sound();
}

// In the colours it was completed in: a crash turns its worm white after that.
void show_after_fast_forward() {
    if (!showing_picture()) return;
    prepare_shown_picture(pc::shown_colour_registers());
    show_picture();
}

// bios_data_area looks for new events at most every kEventLookIntervalNs.
void look_at_events_now_and_then() {
    if (monotonic_ns() - g_last_event_look_ns >= kEventLookIntervalNs) pump_events();
}

void do_nothing() {}
void do_not_wait(unsigned) {}

// Power-on: the signals are caught from the start, before the display is looked at.
const bool g_signals_caught = (install_signal_handlers(), true);

}  // namespace
}  // namespace tarvelix::sdl_machine

namespace tarvelix::platform {

using namespace sdl_machine;

std::uint8_t vbe_set_mode(std::uint16_t mode) {
    probe_display();
    const pc::ModeSize size = pc::mode_size(mode);
    if (size.width == 0) return kVbeFailure;
    if (g_display != Display::kWindow) return kVbeFailure;
    if (!open_picture_window({size.width, size.height})) {
        go_without_display();
        return kVbeFailure;
    }
    pc::set_graphics_mode(mode);
    prepare_shown_picture();
    show_picture();
    return kVbeSuccess;
}

void vbe_set_window(std::uint16_t position) {
    pc::select_window(position);
}

void vga_set_mode(std::uint8_t mode) {
    if (mode != kTextMode) return;
    if (!g_keep_window) close_picture_window();
    g_picture_shown = false;
    pc::set_text_mode();
}

// Real time is the world's: the machine keeps no clock or count of its own to put back.
MachineCounters machine_counters() {
    return {0, 0};
}

void restore_machine_counters(const MachineCounters&) {}

}  // namespace tarvelix::platform

namespace tarvelix::hooks {

using namespace sdl_machine;

void set_screenshot_folder(const char* folder) {
    g_screenshot_folder = folder;
}

void show_status(const char* text) {
    set_window_status(text);
}

void set_vsync(bool on) {
    set_window_vsync(on);
}

void keep_window(bool keep) {
    g_keep_window = keep;
}

WindowPlacement window_placement() {
    const Placement placement = sdl_machine::window_placement();
    return {placement.size.width, placement.size.height, placement.full_screen};
}

void set_window_placement(const WindowPlacement& placement) {
    sdl_machine::set_window_placement({{placement.width, placement.height}, placement.full_screen});
}

OverlayArea overlay_area() {
    OverlayArea area;
    const OverlayPlace place = overlay_place();
    area.width = place.output.width;
    area.height = place.output.height;
    area.picture_x = place.picture.x;
    area.picture_y = place.picture.y;
    area.picture_width = place.picture.width;
    area.picture_height = place.picture.height;
    return area;
}

void show_overlay(const std::uint8_t* rgba, int width, int height) {
    set_overlay(rgba, width, height);
    if (g_picture_shown) show_picture();
}

const char* key_label(std::uint8_t character) {
    if (g_display != Display::kWindow) return "";
    const SDL_Scancode code = key_with_plain_character(character);
    if (code == SDL_SCANCODE_UNKNOWN) return "";
    return SDL_GetKeyName(SDL_GetKeyFromScancode(code));
}

}  // namespace tarvelix::hooks

namespace tarvelix::machine_rules {

const Machine kMachine = {
    sdl_machine::probe_display,                // wake
    sdl_machine::pump_events,                  // take_in_events
    sdl_machine::look_at_events_now_and_then,  // before_key_look
    sdl_machine::queue_sound,                  // queue_sound
    sdl_machine::release_sound,                // release_sound
    sdl_machine::show_after_fast_forward,      // fast_forward_ended
    sdl_machine::do_nothing,                   // tick
    sdl_machine::do_nothing,                   // picture_completed
    sdl_machine::present,                      // present
    sdl_machine::pump_events,                  // picture_unseen
    sdl_machine::do_not_wait,                  // pass_at_once
    sdl_machine::monotonic_ns,                 // now_ns
    sdl_machine::sleep_until,                  // sleep_until
    sdl_machine::kDelayStepNs,                 // event_look_ns
    false,                                     // virtual_clock
};

}  // namespace tarvelix::machine_rules
