// The headless machine (see headless.h): the platform interface on the shared emulated
// PC, a log of window positions, and a clock that only counts.
#include "tarvelix/headless.h"

#include <utility>

#include "platform/pc.h"
#include "platform/platform.h"

namespace headless {
namespace {

constexpr std::uint8_t kVbeFailure = 0x00;

std::vector<int> g_window_log;
bool g_refuse_mode_set = false;
std::uint64_t g_clock_ms = 0;
std::uint64_t g_frames = 0;
std::function<void()> g_frame_observer;

}  // namespace

const std::uint8_t* video_memory() {
    return pc::video_memory();
}
const std::uint8_t* colour_registers() {
    return pc::colour_registers();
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

void reset() {
    pc::reset();
    g_window_log.clear();
    g_refuse_mode_set = false;
    g_clock_ms = 0;
    g_frames = 0;
    g_frame_observer = nullptr;
}

}  // namespace headless

namespace platform {

std::uint8_t vbe_set_mode(std::uint16_t mode) {
    if (headless::g_refuse_mode_set || !pc::set_graphics_mode(mode)) return headless::kVbeFailure;
    return kVbeSuccess;
}

void vbe_set_window(std::uint16_t position) {
    headless::g_window_log.push_back(position);
    pc::select_window(position);
}

std::uint8_t* video_window() {
    return pc::window();
}

void vga_set_mode(std::uint8_t mode) {
    if (mode == kTextMode) pc::set_text_mode();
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
    ++headless::g_frames;
    if (headless::g_frame_observer) headless::g_frame_observer();
}

void delay(unsigned ms) {
    headless::g_clock_ms += ms;
}

}  // namespace platform
