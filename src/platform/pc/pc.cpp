// The emulated PC shared by the machines (see pc.h).
#include "platform/pc/pc.h"

#include <array>
#include <cstring>

#include "platform/platform.h"

namespace tarvelix::pc {
namespace {

// Positions past the end of video memory show nothing: writes through the window there
// land in this scratch area and are lost, as on a card without that memory.
constexpr std::uint16_t kWindowPositions = platform::kVideoMemorySize / platform::kWindowSize;

std::uint8_t g_video_memory[platform::kVideoMemorySize];
std::uint8_t g_unmapped_window[platform::kWindowSize];
std::uint8_t g_registers[platform::kPaletteBytes];
std::uint8_t g_shown_registers[platform::kPaletteBytes];
std::uint8_t g_bios_data_area[platform::kBiosDataAreaSize];
std::uint16_t g_window_position = 0;
int g_mode = platform::kTextMode;

std::uint16_t read_word(std::uint32_t offset) {
    return static_cast<std::uint16_t>(g_bios_data_area[offset] | g_bios_data_area[offset + 1] << 8);
}

void write_word(std::uint32_t offset, std::uint16_t value) {
    g_bios_data_area[offset] = static_cast<std::uint8_t>(value);
    g_bios_data_area[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void set_register(int index, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    g_registers[3 * index] = r & platform::kColourComponentMask;
    g_registers[3 * index + 1] = g & platform::kColourComponentMask;
    g_registers[3 * index + 2] = b & platform::kColourComponentMask;
}

// The palette a VGA BIOS loads with a 256-colour mode: the 16 text colours, a 16-step
// grey ramp, then 24 hues at three saturations in each of three brightnesses, then black.
void load_default_palette() {
    static const std::uint8_t kTextColours[16][3] = {
        {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
        {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
        {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    static const std::uint8_t kGreys[16] = {0,  5,  8,  11, 14, 17, 20, 24,
                                            28, 32, 36, 40, 45, 50, 56, 63};
    // Five levels from the least to the most of a component, per brightness and saturation.
    static const std::uint8_t kRamps[9][5] = {
        {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
        {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
        {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
    std::memset(g_registers, 0, sizeof g_registers);
    int index = 0;
    for (const auto& c : kTextColours) set_register(index++, c[0], c[1], c[2]);
    for (std::uint8_t grey : kGreys) set_register(index++, grey, grey, grey);
    for (const auto& ramp : kRamps) {
        const std::uint8_t lo = ramp[0], hi = ramp[4];
        // The hue circle from blue over magenta, red, yellow, green and cyan back to blue.
        for (int step = 0; step < 24; ++step) {
            const int phase = step / 4, k = step % 4;
            const std::uint8_t up = ramp[k], down = ramp[4 - k];
            switch (phase) {
                case 0:
                    set_register(index++, up, lo, hi);
                    break;
                case 1:
                    set_register(index++, hi, lo, down);
                    break;
                case 2:
                    set_register(index++, hi, up, lo);
                    break;
                case 3:
                    set_register(index++, down, hi, lo);
                    break;
                case 4:
                    set_register(index++, lo, hi, up);
                    break;
                default:
                    set_register(index++, lo, down, hi);
                    break;
            }
        }
    }
}

}  // namespace

ModeSize mode_size(std::uint16_t mode) {
    switch (mode) {
        case platform::kMode640x400:
            return {640, 400};
        case platform::kMode640x480:
            return {640, 480};
        case platform::kMode800x600:
            return {800, 600};
        case platform::kMode1024x768:
            return {1024, 768};
        case platform::kMode320x200:
            return {320, 200};
        default:
            return {0, 0};
    }
}

void reset() {
    std::memset(g_video_memory, 0, sizeof g_video_memory);
    std::memset(g_bios_data_area, 0, sizeof g_bios_data_area);
    write_word(platform::kKeyboardHead, platform::kKeyboardBuffer);
    write_word(platform::kKeyboardTail, platform::kKeyboardBuffer);
    g_window_position = 0;
    g_mode = platform::kTextMode;
    load_default_palette();
    std::memcpy(g_shown_registers, g_registers, sizeof g_registers);
}

bool set_graphics_mode(std::uint16_t mode) {
    if (mode_size(mode).width == 0) return false;
    std::memset(g_video_memory, 0, sizeof g_video_memory);
    g_window_position = 0;
    g_mode = mode;
    load_default_palette();
    return true;
}

void set_text_mode() {
    g_mode = platform::kTextMode;
}

int current_mode() {
    return g_mode;
}

bool in_graphics_mode() {
    return g_mode != platform::kTextMode;
}

void select_window(std::uint16_t position) {
    g_window_position = position;
}

std::uint16_t window_position() {
    return g_window_position;
}

std::uint8_t* window() {
    // Mode 13h shows its picture at the start of video memory, without banking.
    if (g_mode == platform::kMode320x200) return g_video_memory;
    if (g_window_position >= kWindowPositions) return g_unmapped_window;
    return g_video_memory + g_window_position * platform::kWindowSize;
}

std::uint8_t* video_memory() {
    return g_video_memory;
}

void write_colour_registers(int first, int count, const std::uint8_t* rgb) {
    for (int i = 0; i < count; ++i) {
        const int index = first + i;
        if (index < 0 || index >= platform::kColourRegisters) continue;
        set_register(index, rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
    }
}

void read_colour_registers(std::uint8_t* rgb) {
    std::memcpy(rgb, g_registers, sizeof g_registers);
}

const std::uint8_t* colour_registers() {
    return g_registers;
}

std::uint8_t* bios_data_area() {
    return g_bios_data_area;
}

void picture_completed() {
    std::memcpy(g_shown_registers, g_registers, sizeof g_registers);
}

std::uint8_t* shown_colour_registers() {
    return g_shown_registers;
}

bool store_key(std::uint8_t character, std::uint8_t scan) {
    const std::uint16_t tail = read_word(platform::kKeyboardTail);
    std::uint16_t next = static_cast<std::uint16_t>(tail + 2);
    if (next >= platform::kKeyboardBufferEnd) next = platform::kKeyboardBuffer;
    if (next == read_word(platform::kKeyboardHead)) return false;
    // A tail outside the buffer would make the BIOS store outside it; the emulation
    // refuses the key instead of writing past the data area.
    if (tail < platform::kKeyboardBuffer || tail + 1u >= platform::kKeyboardBufferEnd) return false;
    g_bios_data_area[tail] = character;
    g_bios_data_area[tail + 1] = scan;
    write_word(platform::kKeyboardTail, next);
    return true;
}

void put_escape_alone() {
    constexpr std::uint8_t kEscapeCharacter = 27;
    constexpr std::uint8_t kEscapeScan = 0x01;
    g_bios_data_area[platform::kKeyboardBuffer] = kEscapeCharacter;
    g_bios_data_area[platform::kKeyboardBuffer + 1] = kEscapeScan;
    write_word(platform::kKeyboardTail, platform::kKeyboardBuffer + 2);
}

}  // namespace tarvelix::pc

namespace tarvelix::pc {
namespace {
// The machine is switched on before main runs.
const bool g_powered_on = (reset(), true);
}  // namespace
}  // namespace tarvelix::pc

namespace tarvelix::platform {

std::uint8_t* saved_video_memory() {
    return pc::video_memory();
}
std::uint8_t* saved_colour_registers() {
    return pc::g_registers;
}
std::uint8_t* saved_shown_registers() {
    return pc::g_shown_registers;
}
std::uint8_t* saved_bios_data_area() {
    return pc::g_bios_data_area;
}

DisplaySetting display_setting() {
    return {pc::g_mode, pc::g_window_position};
}

bool restore_display_setting(const DisplaySetting& setting) {
    const bool known = setting.mode == kTextMode ||
                       pc::mode_size(static_cast<std::uint16_t>(setting.mode)).width != 0;
    if (!known) return false;
    pc::g_mode = setting.mode;
    pc::g_window_position = setting.window_position;
    return true;
}

}  // namespace tarvelix::platform
