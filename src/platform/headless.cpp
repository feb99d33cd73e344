// The headless machine (see headless.h): the platform interface on the shared emulated
// PC, a log of window positions, and a clock that only counts.
#include "tarvelix/headless.h"

#include <utility>

#include "files/png_pictures.h"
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

// Video memory, BIOS data area and clock cleared, the default colour registers, text mode,
// the log empty, mode sets allowed and no frame observer.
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
