// The colour register calls of the low-level module.
#include "display/lowlevel/colour_registers.h"

#include "platform/platform.h"

namespace tarvelix {

void getpal(std::uint8_t* buffer) {
    platform::read_colour_registers(buffer);
}

void _setpal(const std::uint8_t* table) {
    platform::set_colour_registers(0, platform::kColourRegisters, table);
}

void _setcolor(std::uint8_t index, const std::uint8_t* entry) {
    platform::set_colour_registers(index, 1, entry);
}

}  // namespace tarvelix
