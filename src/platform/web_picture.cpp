// Palette indices to canvas pixels (see web_picture.h).
#include "platform/web_picture.h"

#include <cstring>

#include "platform/platform.h"

namespace web_machine {

void indices_to_rgba(const std::uint8_t* indices, std::size_t count, const std::uint8_t* registers,
                     std::uint8_t* rgba) {
    // One 32-bit word per register, in memory order red, green, blue, opaque.
    std::uint32_t colours[platform::kColourRegisters];
    for (int i = 0; i < platform::kColourRegisters; ++i) {
        const std::uint8_t bytes[4] = {widen_component(registers[3 * i]),
                                       widen_component(registers[3 * i + 1]),
                                       widen_component(registers[3 * i + 2]), 255};
        std::memcpy(&colours[i], bytes, sizeof bytes);
    }
    for (std::size_t i = 0; i < count; ++i) {
        std::memcpy(rgba + 4 * i, &colours[indices[i]], sizeof colours[0]);
    }
}

}  // namespace web_machine
