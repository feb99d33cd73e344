// Reading and emptying the BIOS keyboard buffer. The data area is fetched afresh on every
// call: a machine with a real keyboard delivers the key presses pending at that moment.
#include "game/keyboard.h"

#include <cstring>

#include "platform/platform.h"

namespace game {

void (*key_read_observer)() = nullptr;

}  // namespace game

namespace {

// The tail offset's value that names the first slot, written as a 32-bit word that also
// covers the first slot's two bytes.
constexpr std::uint32_t kEmptyTail = platform::kKeyboardBuffer;

}  // namespace

void read_keybuf(std::uint8_t* keybuf) {
    if (game::key_read_observer != nullptr) game::key_read_observer();
    const std::uint8_t* area = platform::bios_data_area();
    std::memcpy(keybuf, area + platform::kKeyboardBuffer, kKeybufBytes);
}

void flush_keybuf() {
    std::uint8_t* area = platform::bios_data_area();
    std::memset(area + platform::kKeyboardBuffer, 0, kKeybufBytes);
    // Little-endian, byte by byte: the address 0x41C is not aligned for a 32-bit store.
    for (int byte = 0; byte < 4; ++byte) {
        area[platform::kKeyboardTail + byte] = static_cast<std::uint8_t>(kEmptyTail >> (8 * byte));
    }
}
