// Palette indices to canvas pixels (see web_picture.h).
#include "platform/web_picture.h"

#include <cstring>

#include "platform/platform.h"

namespace web_machine {
namespace {

// Whether two rows of bytes are equal, eight bytes at a time: the C library's memcmp goes
// byte by byte in WebAssembly, and every row of every frame is compared.
bool same_row(const std::uint8_t* a, const std::uint8_t* b, std::size_t length) {
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        // Copying into locals avoids unaligned reads, since a row may start at any address. A row
        // of 12 bytes takes one such step and leaves 4 bytes to the loop below.
        std::uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) return false;
    }
    for (; i < length; ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

// Reads kPaletteBytes from shown.registers, so the caller must have checked that vector's size
// first.
bool same_registers(const ShownPicture& shown, const std::uint8_t* registers) {
    return std::memcmp(shown.registers.data(), registers, platform::kPaletteBytes) == 0;
}

// Works from the copies held in shown, which must already be up to date. With width 320, the run
// {2, 5} starts at pixel 640, covers 960 pixels and writes from byte 2560.
void convert_rows(RowRun run, ShownPicture* shown) {
    const std::size_t first = static_cast<std::size_t>(run.first) * shown->width;
    const std::size_t count = static_cast<std::size_t>(run.end - run.first) * shown->width;
    indices_to_rgba(shown->indices.data() + first, count, shown->registers.data(),
                    shown->rgba.data() + 4 * first);
}

// Rows must come in ascending order. The end is exclusive, so row - end counts the unchanged rows
// between: after {3, 5}, row 7 leaves a gap of 2 and, if that is below kRunGap, gives {3, 8}. The
// rows bridged are converted again to the same pixels.
void add_changed_row(int row, std::vector<RowRun>* runs) {
    if (!runs->empty() && row - runs->back().end < kRunGap) {
        runs->back().end = row + 1;
    } else {
        runs->push_back({row, row + 1});
    }
}

}  // namespace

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

void update_shown_picture(const std::uint8_t* indices, int width, int height,
                          const std::uint8_t* registers, ShownPicture* shown) {
    shown->changed.clear();
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    // The size test must come before same_registers, which would otherwise read past a shorter
    // vector. Changed registers force a whole conversion because they can recolour pixels whose
    // indices stay the same.
    const bool whole = shown->width != width || shown->height != height ||
                       shown->registers.size() != platform::kPaletteBytes ||
                       !same_registers(*shown, registers);
    if (whole) {
        shown->width = width;
        shown->height = height;
        shown->indices.assign(indices, indices + pixels);
        shown->registers.assign(registers, registers + platform::kPaletteBytes);
        shown->rgba.resize(4 * pixels);
        if (height > 0) shown->changed.push_back({0, height});
    } else {
        for (int row = 0; row < height; ++row) {
            const std::size_t offset = static_cast<std::size_t>(row) * width;
            if (same_row(shown->indices.data() + offset, indices + offset, width)) continue;
            // The copy serves convert_rows below and the next call's comparison.
            std::memcpy(shown->indices.data() + offset, indices + offset, width);
            add_changed_row(row, &shown->changed);
        }
    }
    for (const RowRun& run : shown->changed) convert_rows(run, shown);
}

}  // namespace web_machine
