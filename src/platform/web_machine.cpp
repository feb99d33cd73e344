// The web machine: the platform interface on the shared emulated PC, in a browser page. The
// picture goes through the colour registers to a canvas, keys come by position from the
// page's keyboard events, and 70 frames a second come from performance.now(). The game
// runs as one long call that yields to the browser (through Asyncify) at every frame and
// every delay; the browser's side of the machine is web_browser.js.
#include <emscripten.h>

#include <cstdint>

#include "platform/frame_pacer.h"
#include "platform/keyboard_layout.h"
#include "platform/pc.h"
#include "platform/picture_layout.h"
#include "platform/platform.h"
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
}

namespace web_machine {
namespace {

constexpr std::uint8_t kVbeFailure = 0x00;
constexpr double kNanosecondsPerMillisecond = 1e6;

frame_pacer::FramePacer g_pacer;
ShownPicture g_shown;
bool g_started = false;

void start() {
    if (g_started) return;
    g_started = true;
    web_start();
    for (std::size_t i = 0; i < kKeyCodeNameCount; ++i) {
        web_register_key_code(kKeyCodeNames[i].code, kKeyCodeNames[i].position);
    }
}

// When the picture ready now is due, in milliseconds on performance.now()'s clock.
double next_due_ms() {
    const auto now_ns =
        static_cast<std::int64_t>(emscripten_get_now() * kNanosecondsPerMillisecond);
    return static_cast<double>(frame_pacer::next_frame_time(&g_pacer, now_ns)) /
           kNanosecondsPerMillisecond;
}

}  // namespace
}  // namespace web_machine

// What the page's keyboard and controllers give the machine, called by web_browser.js
// between two yields of the game, never while the game runs.
extern "C" {

// A press of the key at a position (a USB HID usage) with the modifier bits of
// keyboard_layout. Returns the keyboard_layout::KeyAction decided, so that the page can
// keep the browser from acting on the keys the machine takes.
EMSCRIPTEN_KEEPALIVE int web_key_down(int position, int modifiers, int repeat) {
    const keyboard_layout::KeyDecision decision = keyboard_layout::decide_key(
        static_cast<keyboard_layout::KeyPosition>(position),
        static_cast<keyboard_layout::Modifiers>(modifiers), repeat != 0);
    // Keys the BIOS buffer has no room for are lost, as with the BIOS.
    if (decision.action == keyboard_layout::KeyAction::kStore) {
        pc::store_key(decision.key.character, decision.key.scan);
    }
    return static_cast<int>(decision.action);
}
}

namespace platform {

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
    pc::set_text_mode();
}

void set_colour_registers(int first, int count, const std::uint8_t* rgb) {
    pc::write_colour_registers(first, count, rgb);
}

void read_colour_registers(std::uint8_t* rgb) {
    pc::read_colour_registers(rgb);
}

std::uint8_t* bios_data_area() {
    return pc::bios_data_area();
}

void frame_complete() {
    start();
    // The picture is converted first and shown at the tick, so that it appears at even
    // intervals whatever the conversion costs.
    if (!pc::in_graphics_mode()) {
        web_present_at(next_due_ms(), nullptr, 0, 0, nullptr, 0, 0, 0, 0, 0, 1, 1);
        return;
    }
    const pc::ModeSize size = pc::mode_size(static_cast<std::uint16_t>(pc::current_mode()));
    update_shown_picture(pc::video_memory(), size.width, size.height, pc::colour_registers(),
                         &g_shown);
    const picture_layout::Layout layout =
        picture_layout::lay_out({size.width, size.height}, {web_room_width(), web_room_height()});
    static_assert(sizeof(RowRun) == 2 * sizeof(std::int32_t), "runs go to the page as pairs");
    web_present_at(next_due_ms(), g_shown.rgba.data(), size.width, size.height,
                   reinterpret_cast<const std::int32_t*>(g_shown.changed.data()),
                   static_cast<int>(g_shown.changed.size()), layout.fit.x, layout.fit.y,
                   layout.fit.width, layout.fit.height, layout.enlarge_x, layout.enlarge_y);
}

void delay(unsigned ms) {
    start();
    web_sleep(static_cast<double>(ms));
}

}  // namespace platform
