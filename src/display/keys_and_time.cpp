// What a program needs of the machine besides the picture: key presses from the BIOS
// keyboard buffer, the machine's clock and delay, and the text after the window's title.
#include <cstdint>

#include "platform/hooks.h"
#include "platform/platform.h"
#include "tarvelix/tarvelix.h"

namespace tarvelix {

namespace {

// How long wait_key sleeps between two looks at the buffer: short beside a frame (14 ms).
constexpr unsigned kKeyLookMs = 2;

std::uint16_t read_word(const std::uint8_t* area, std::uint32_t offset) {
    return static_cast<std::uint16_t>(area[offset] | area[offset + 1] << 8);
}

void write_word(std::uint8_t* area, std::uint32_t offset, std::uint16_t value) {
    area[offset] = static_cast<std::uint8_t>(value & 0xFF);
    area[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

bool in_buffer(std::uint16_t offset) {
    return offset >= platform::kKeyboardBuffer && offset + 1u < platform::kKeyboardBufferEnd;
}

}  // namespace

bool key_waiting() {
    const std::uint8_t* area = platform::bios_data_area();
    return read_word(area, platform::kKeyboardHead) != read_word(area, platform::kKeyboardTail);
}

// As the BIOS takes a key (INT 16h AH=00h): from the head, which moves on a slot. An emptied
// buffer starts again at its first slot, as the game's flush leaves it, where the machine puts
// the Escape of an end request.
bool read_key(key_press& key) {
    std::uint8_t* area = platform::bios_data_area();
    const std::uint16_t head = read_word(area, platform::kKeyboardHead);
    const std::uint16_t tail = read_word(area, platform::kKeyboardTail);
    if (head == tail) return false;
    // A head set outside the buffer by hand names no key; the buffer counts as empty.
    if (!in_buffer(head)) return false;
    key.character = area[head];
    key.scan = area[head + 1];
    std::uint16_t next = static_cast<std::uint16_t>(head + 2);
    if (next >= platform::kKeyboardBufferEnd) next = platform::kKeyboardBuffer;
    if (next == tail) {
        next = platform::kKeyboardBuffer;
        write_word(area, platform::kKeyboardTail, next);
    }
    write_word(area, platform::kKeyboardHead, next);
    return true;
}

key_press wait_key() {
    key_press key{};
    while (!read_key(key)) platform::delay(kKeyLookMs);
    return key;
}

std::uint64_t clock_ms() {
    return platform::clock_ms();
}

void delay_ms(unsigned ms) {
    platform::delay(ms);
}

void set_title(const char* text) {
    hooks::show_status(text == nullptr ? "" : text);
}

}  // namespace tarvelix
