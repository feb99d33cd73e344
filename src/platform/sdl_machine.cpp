// The SDL machine: the platform interface on the shared emulated PC, with a real window, the
// keyboard by position, 70 frames a second of real time, and an end through the game's own
// Escape. Without a display it runs on, keys then coming from the terminal.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "platform/platform.h"
#include "platform/sdl_ending.h"
#include "platform/sdl_keymap.h"
#include "platform/sdl_pacing.h"
#include "platform/sdl_screenshot.h"
#include "platform/sdl_terminal.h"
#include "platform/sdl_window.h"

namespace sdl_machine {
namespace {

constexpr std::uint8_t kVbeFailure = 0x00;
constexpr std::int64_t kNanosecondsPerMillisecond = 1000000;
// delay sleeps in steps this long at most, handling window events between them.
constexpr std::int64_t kDelayStepNs = 5 * kNanosecondsPerMillisecond;
// bios_data_area looks for new events at most this often. The game reads the buffer and
// flushes it right after; a look between the two would put keys in only to be flushed
// unseen. Skipped, they stay queued for the next look.
constexpr std::int64_t kEventLookIntervalNs = kNanosecondsPerMillisecond;

enum class Display { kNotProbed, kWindow, kNone };

Display g_display = Display::kNotProbed;
FramePacer g_pacer;
std::int64_t g_last_event_look_ns = 0;
// The colour registers as they were when the picture on the screen was converted: a
// screenshot shows those colours, as the screen does, even after the registers changed.
std::uint8_t g_shown_registers[platform::kPaletteBytes];
bool g_picture_shown = false;

// SDL's invisible drivers: counted as no display unless the user chose one of them.
bool is_invisible_driver(const char* name) {
    return name == nullptr || std::strcmp(name, "offscreen") == 0 ||
           std::strcmp(name, "dummy") == 0;
}

void shut_down() {
    close_picture_window();
    SDL_Quit();
}

void go_without_display() {
    g_display = Display::kNone;
    // With neither a window nor a terminal nobody can press Escape: end at once.
    if (!start_terminal_keys()) request_end();
}

void probe_display() {
    if (g_display != Display::kNotProbed) return;
    // The machine catches the signals itself; SDL would turn them into window events.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
    const bool user_chose = chosen != nullptr && chosen[0] != '\0';
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        if (user_chose || !is_invisible_driver(SDL_GetCurrentVideoDriver())) {
            g_display = Display::kWindow;
            SDL_StopTextInput();
            std::atexit(shut_down);
            return;
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    go_without_display();
}

// Keys the BIOS buffer has no room for are lost, as with the BIOS.
void store_key(BiosKey key) {
    pc::store_key(key.character, key.scan);
}

void take_screenshot() {
    if (!g_picture_shown || !picture_window_open()) return;
    std::string error;
    if (save_screenshot(pc::video_memory(), window_picture_size(), g_shown_registers, &error)
            .empty()) {
        std::fprintf(stderr, "tarvelix: screenshot not saved: %s\n", error.c_str());
    }
}

void handle_key(const SDL_KeyboardEvent& event) {
    const KeyDecision decision =
        decide_key(event.keysym.scancode, event.keysym.mod, event.repeat != 0);
    switch (decision.action) {
        case KeyAction::kStore:
            store_key(decision.key);
            break;
        case KeyAction::kScreenshot:
            take_screenshot();
            break;
        case KeyAction::kToggleFullscreen:
            toggle_fullscreen();
            break;
        case KeyAction::kIgnore:
            break;
    }
}

void handle_event(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            request_end();
            break;
        case SDL_KEYDOWN:
            handle_key(event.key);
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) request_end();
            handle_window_event(event);
            break;
        case SDL_MOUSEMOTION:
            handle_window_event(event);
            break;
        default:
            break;
    }
}

// Takes in the window's events and the terminal's keys; key presses go to the BIOS buffer.
void pump_events() {
    g_last_event_look_ns = monotonic_ns();
    if (g_display == Display::kWindow) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) handle_event(event);
    }
    std::vector<BiosKey> typed;
    read_terminal_keys(&typed);
    for (const BiosKey& key : typed) store_key(key);
}

// While the end is asked for, the buffer starts with Escape, so that the game's next look
// at the keys finds it first, whatever it flushed before.
void put_escape_first() {
    std::uint8_t* area = pc::bios_data_area();
    area[platform::kKeyboardBuffer] = kEscapeKey.character;
    area[platform::kKeyboardBuffer + 1] = kEscapeKey.scan;
    const std::uint32_t tail = platform::kKeyboardBuffer + 2;
    area[platform::kKeyboardTail] = static_cast<std::uint8_t>(tail);
    area[platform::kKeyboardTail + 1] = static_cast<std::uint8_t>(tail >> 8);
}

bool showing_picture() {
    return picture_window_open() && pc::in_graphics_mode();
}

void prepare_shown_picture() {
    std::memcpy(g_shown_registers, pc::colour_registers(), sizeof g_shown_registers);
    prepare_picture(pc::video_memory(), g_shown_registers);
    g_picture_shown = true;
}

// Power-on: the signals are caught from the start, before the display is looked at.
const bool g_signals_caught = (install_signal_handlers(), true);

}  // namespace
}  // namespace sdl_machine

namespace platform {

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

std::uint8_t* video_window() {
    return pc::window();
}

void vga_set_mode(std::uint8_t mode) {
    if (mode != kTextMode) return;
    close_picture_window();
    g_picture_shown = false;
    pc::set_text_mode();
}

void set_colour_registers(int first, int count, const std::uint8_t* rgb) {
    pc::write_colour_registers(first, count, rgb);
}

void read_colour_registers(std::uint8_t* rgb) {
    pc::read_colour_registers(rgb);
}

std::uint8_t* bios_data_area() {
    probe_display();
    if (monotonic_ns() - g_last_event_look_ns >= kEventLookIntervalNs) pump_events();
    if (end_requested()) put_escape_first();
    return pc::bios_data_area();
}

void frame_complete() {
    probe_display();
    // The picture is converted first and shown at the tick, so that it appears at even
    // intervals whatever the conversion costs.
    const bool showing = showing_picture();
    if (showing) prepare_shown_picture();
    sleep_until(next_frame_time(&g_pacer, monotonic_ns()));
    if (showing) show_picture();
    pump_events();
}

void delay(unsigned ms) {
    probe_display();
    const std::int64_t until =
        monotonic_ns() + static_cast<std::int64_t>(ms) * kNanosecondsPerMillisecond;
    while (!end_requested()) {
        const std::int64_t now = monotonic_ns();
        if (now >= until) break;
        sleep_until(std::min(until, now + kDelayStepNs));
        pump_events();
    }
}

}  // namespace platform
