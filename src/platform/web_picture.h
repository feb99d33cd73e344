// The web machine's picture for the canvas: palette indices shown through the colour
// registers as the RGBA bytes of an ImageData. Pure, so it can be checked natively.
#pragma once

#include <cstddef>
#include <cstdint>

namespace web_machine {

// A 6-bit colour register component (0 to 63) as the 8 bits a canvas takes, 63 becoming
// 255, as a VGA's converter shows it.
constexpr std::uint8_t widen_component(std::uint8_t v) {
    return static_cast<std::uint8_t>((v & 0x3F) << 2 | (v & 0x3F) >> 4);
}

// Writes count pixels of palette indices as red, green, blue, 255 each into rgba
// (4 * count bytes), the colours taken from the 768 bytes of the registers.
void indices_to_rgba(const std::uint8_t* indices, std::size_t count, const std::uint8_t* registers,
                     std::uint8_t* rgba);

}  // namespace web_machine
