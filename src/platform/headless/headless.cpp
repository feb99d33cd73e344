// The headless machine (see headless.h): the platform interface on the shared emulated
// PC, a log of window positions, a clock that only counts, and the front end's hooks.
#include "tarvelix/headless.h"

#include <algorithm>
#include <utility>

#include "files/png_pictures.h"
#include "platform/headless/headless_events.h"
#include "platform/pc/key_delivery.h"
#include "platform/pc/machine_rules.h"
#include "platform/pc/pc.h"
#include "platform/platform.h"

namespace tarvelix::headless {
namespace {

constexpr std::uint8_t kVbeFailure = 0x00;
constexpr std::int64_t kNanosecondsPerMillisecond = 1000000;

std::vector<int> g_window_log;
bool g_refuse_mode_set = false;
std::uint64_t g_clock_ms = 0;
std::uint64_t g_frames = 0;
std::uint64_t g_ticks = 0;
std::function<void()> g_frame_observer;
std::function<void()> g_tick_observer;
std::string g_status;
std::string g_screenshot_folder;
std::vector<Sound> g_sounds;
std::vector<std::vector<std::int16_t>> g_sounds_waiting;  // for the next picture or delay
std::vector<std::uint8_t> g_overlay;
int g_overlay_width = 0;
int g_overlay_height = 0;

// The sounds queued since the last picture or delay are heard now.
void hear_waiting_sounds() {
    for (auto& samples : g_sounds_waiting)
        g_sounds.push_back({g_frames, std::move(samples), g_ticks});
    g_sounds_waiting.clear();
}

void do_nothing() {}

void count_tick() {
    ++g_ticks;
    if (g_tick_observer) g_tick_observer();
}

void count_picture() {
    ++g_frames;
}

// The picture is in video memory, where it is looked at: "shown" is the observer's look.
void present() {
    hear_waiting_sounds();
    if (g_frame_observer) g_frame_observer();
}

void queue_sound(const std::int16_t* samples, int count) {
    g_sounds_waiting.emplace_back(samples, samples + count);
}

void pass_at_once(unsigned ms) {
    g_clock_ms += ms;
}

std::int64_t now_ns() {
    return static_cast<std::int64_t>(g_clock_ms) * kNanosecondsPerMillisecond;
}

// The virtual clock counts whole milliseconds: a sleep ends on the first one at or after the
// time asked for.
void sleep_until(std::int64_t time_ns) {
    const auto ms = static_cast<std::uint64_t>((time_ns + kNanosecondsPerMillisecond - 1) /
                                               kNanosecondsPerMillisecond);
    g_clock_ms = std::max(g_clock_ms, ms);
}

}  // namespace

const std::uint8_t* video_memory() {
    return pc::video_memory();
}
const std::uint8_t* colour_registers() {
    return pc::colour_registers();
}

// The picture in the size of the mode set, each pixel's index with the colour registers
// widened to 8 bits as the palette. Text mode has no picture to write.
bool save_screenshot(const std::string& path, std::string* error) {
    // The picture lies at the start of video memory in every mode: the banked modes show it
    // window after window, and mode 13h through the window at position 0.
    const pc::ModeSize size = pc::mode_size(static_cast<std::uint16_t>(pc::current_mode()));
    if (size.width == 0) {
        if (error != nullptr) *error = path + ": the machine shows no picture (text mode)";
        return false;
    }
    png_pictures::Picture picture;
    picture.width = size.width;
    picture.height = size.height;
    const std::uint8_t* memory = pc::video_memory();
    picture.pixels.assign(memory, memory + static_cast<std::size_t>(size.width) * size.height);
    picture.palette = png_pictures::widen_palette(pc::colour_registers());
    std::string ignored;
    return png_pictures::write_png(path, picture, error != nullptr ? error : &ignored);
}

const std::vector<int>& window_log() {
    return g_window_log;
}
void clear_log() {
    g_window_log.clear();
}
int last_mode() {
    return pc::current_mode();
}
void refuse_mode_set(bool refuse) {
    g_refuse_mode_set = refuse;
}
bool type(std::uint8_t character, std::uint8_t scan) {
    return pc::store_key(character, scan);
}
std::uint64_t now_ms() {
    return g_clock_ms;
}
std::uint64_t frames_completed() {
    return g_frames;
}
void on_frame_complete(std::function<void()> observer) {
    g_frame_observer = std::move(observer);
}

void press_key(int key, std::uint8_t character, std::uint8_t plain, std::uint8_t scan) {
    key_delivery::key_down({key, character, plain, scan, false});
}

void release_key(int key) {
    key_delivery::key_up(key);
}

void send_event(const hooks::Event& event) {
    if (event.kind == hooks::EventKind::kFocusLost) key_delivery::release_keyboard();
    key_delivery::report(event);
}

void on_tick(std::function<void()> observer) {
    g_tick_observer = std::move(observer);
}

bool held() {
    return machine_rules::held();
}
bool picture_kept() {
    return machine_rules::keeping_picture();
}
bool end_requested() {
    return machine_rules::end_requested();
}
const std::string& status_text() {
    return g_status;
}
const std::string& screenshot_folder() {
    return g_screenshot_folder;
}
const std::vector<Sound>& sounds() {
    return g_sounds;
}

const std::vector<std::uint8_t>& overlay_pixels() {
    return g_overlay;
}
int overlay_width() {
    return g_overlay_width;
}
int overlay_height() {
    return g_overlay_height;
}

// Video memory, BIOS data area and clock cleared, the default colour registers, text mode,
// the log empty, mode sets allowed, no frame observer and no front end.
void reset() {
    pc::reset();
    key_delivery::reset();
    machine_rules::reset();
    g_window_log.clear();
    g_refuse_mode_set = false;
    g_clock_ms = 0;
    g_frames = 0;
    g_ticks = 0;
    g_frame_observer = nullptr;
    g_tick_observer = nullptr;
    g_status.clear();
    g_screenshot_folder.clear();
    g_sounds.clear();
    g_sounds_waiting.clear();
    g_overlay.clear();
    g_overlay_width = 0;
    g_overlay_height = 0;
}

}  // namespace tarvelix::headless

namespace tarvelix::platform {

std::uint8_t vbe_set_mode(std::uint16_t mode) {
    if (tarvelix::headless::g_refuse_mode_set || !pc::set_graphics_mode(mode))
        return tarvelix::headless::kVbeFailure;
    return kVbeSuccess;
}

void vbe_set_window(std::uint16_t position) {
    tarvelix::headless::g_window_log.push_back(position);
    pc::select_window(position);
}

void vga_set_mode(std::uint8_t mode) {
    if (mode == kTextMode) pc::set_text_mode();
}

MachineCounters machine_counters() {
    return {tarvelix::headless::g_clock_ms, tarvelix::headless::g_frames};
}

void restore_machine_counters(const MachineCounters& counters) {
    tarvelix::headless::g_clock_ms = counters.clock_ms;
    tarvelix::headless::g_frames = counters.pictures;
}

}  // namespace tarvelix::platform

namespace tarvelix::hooks {

void set_screenshot_folder(const char* folder) {
    tarvelix::headless::g_screenshot_folder = folder;
}

void show_status(const char* text) {
    tarvelix::headless::g_status = text;
}

// Pictures are shown at once: there is no display to wait for.
void set_vsync(bool) {}

// No window: nothing to place.
WindowPlacement window_placement() {
    return {};
}

void set_window_placement(const WindowPlacement&) {}

void keep_window(bool) {}

OverlayArea overlay_area() {
    OverlayArea area;
    const pc::ModeSize size = pc::mode_size(static_cast<std::uint16_t>(pc::current_mode()));
    area.width = size.width;
    area.height = size.height;
    area.picture_width = size.width;
    area.picture_height = size.height;
    return area;
}

void show_overlay(const std::uint8_t* rgba, int width, int height) {
    tarvelix::headless::g_overlay_width = rgba != nullptr ? width : 0;
    tarvelix::headless::g_overlay_height = rgba != nullptr ? height : 0;
    tarvelix::headless::g_overlay.assign(rgba,
                                         rgba + (rgba != nullptr ? 4ull * width * height : 0));
}

// The headless machine has no keyboard layout.
const char* key_label(std::uint8_t) {
    return "";
}

}  // namespace tarvelix::hooks

namespace tarvelix::machine_rules {

const Machine kMachine = {
    headless::do_nothing,           // wake
    headless::do_nothing,           // take_in_events
    headless::do_nothing,           // before_key_look
    headless::queue_sound,          // queue_sound
    headless::hear_waiting_sounds,  // release_sound
    headless::do_nothing,           // fast_forward_ended
    headless::count_tick,           // tick
    headless::count_picture,        // picture_completed
    headless::present,              // present
    headless::hear_waiting_sounds,  // picture_unseen
    headless::pass_at_once,         // pass_at_once
    headless::now_ns,               // now_ns
    headless::sleep_until,          // sleep_until
    kTickPeriodNs,                  // event_look_ns
    true,                           // virtual_clock
};

}  // namespace tarvelix::machine_rules
