// Palette indices to canvas pixels (see web_picture.h).
#include "platform/web/web_picture.h"

#include <algorithm>
#include <cstring>

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

#include "platform/platform.h"

namespace web_machine {
namespace {

// The span of differing columns of a row: first to end - 1; end 0 when the rows are equal.
struct Span {
    int first;
    int end;
};

// Whether two rows of bytes are equal. Every row of every frame is compared, so in the
// browser 64 bytes at a time with WebAssembly's vectors (the C library's memcmp goes byte
// by byte there); natively the C library's memcmp is the fast way.
bool same_row(const std::uint8_t* a, const std::uint8_t* b, std::size_t length) {
#if defined(__wasm_simd128__)
    std::size_t i = 0;
    v128_t differs = wasm_i64x2_splat(0);
    for (; i + 64 <= length; i += 64) {
        for (std::size_t k = 0; k < 64; k += 16) {
            differs = wasm_v128_or(
                differs, wasm_v128_xor(wasm_v128_load(a + i + k), wasm_v128_load(b + i + k)));
        }
    }
    if (wasm_v128_any_true(differs)) return false;
    return std::memcmp(a + i, b + i, length - i) == 0;
#else
    return std::memcmp(a, b, length) == 0;
#endif
}

std::uint64_t word_at(const std::uint8_t* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// The differing columns of two rows known to differ: eight bytes at a time from each end.
Span differing_span(const std::uint8_t* a, const std::uint8_t* b, int length) {
    constexpr int kWord = 8;
    int first = 0;
    while (first + kWord <= length && word_at(a + first) == word_at(b + first)) first += kWord;
    while (a[first] == b[first]) ++first;
    int end = length;
    while (end - kWord >= first && word_at(a + end - kWord) == word_at(b + end - kWord))
        end -= kWord;
    while (a[end - 1] == b[end - 1]) --end;
    return {first, end};
}

bool same_registers(const ShownPicture& shown, const std::uint8_t* registers) {
    return std::memcmp(shown.registers.data(), registers, platform::kPaletteBytes) == 0;
}

// The picture's colours as the canvas's 32-bit pixels, in memory order red, green, blue,
// opaque.
void colours_of(const std::uint8_t* registers, std::uint32_t* colours) {
    for (int i = 0; i < platform::kColourRegisters; ++i) {
        const std::uint8_t bytes[4] = {widen_component(registers[3 * i]),
                                       widen_component(registers[3 * i + 1]),
                                       widen_component(registers[3 * i + 2]), 255};
        std::memcpy(&colours[i], bytes, sizeof bytes);
    }
}

// Converts a rectangle of the held indices into the enlarged RGBA picture.
void convert_rect(const PictureRect& rect, const std::uint32_t* colours, ShownPicture* shown) {
    const std::size_t sharp_width = static_cast<std::size_t>(shown->width) * shown->enlarge_x;
    const std::size_t span_bytes = 4 * static_cast<std::size_t>(rect.width) * shown->enlarge_x;
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
        const std::uint8_t* indices =
            shown->indices.data() + static_cast<std::size_t>(y) * shown->width + rect.x;
        std::uint8_t* row =
            shown->rgba.data() + 4 * (static_cast<std::size_t>(y) * shown->enlarge_y * sharp_width +
                                      static_cast<std::size_t>(rect.x) * shown->enlarge_x);
        std::uint8_t* out = row;
        for (int x = 0; x < rect.width; ++x) {
            for (int k = 0; k < shown->enlarge_x; ++k, out += 4)
                std::memcpy(out, &colours[indices[x]], 4);
        }
        for (int k = 1; k < shown->enlarge_y; ++k)
            std::memcpy(row + 4 * k * sharp_width, row, span_bytes);
    }
}

// Adds a changed row's span to the last rectangle when the rows are close, or starts one.
void add_changed_row(int row, Span span, std::vector<PictureRect>* rects) {
    if (!rects->empty() && row - (rects->back().y + rects->back().height) < kRunGap) {
        PictureRect& last = rects->back();
        const int first = std::min(last.x, span.first);
        const int end = std::max(last.x + last.width, span.end);
        last.x = first;
        last.width = end - first;
        last.height = row + 1 - last.y;
    } else {
        rects->push_back({span.first, row, span.end - span.first, 1});
    }
}

}  // namespace

void indices_to_rgba(const std::uint8_t* indices, std::size_t count, const std::uint8_t* registers,
                     std::uint8_t* rgba) {
    std::uint32_t colours[platform::kColourRegisters];
    colours_of(registers, colours);
    for (std::size_t i = 0; i < count; ++i) {
        std::memcpy(rgba + 4 * i, &colours[indices[i]], sizeof colours[0]);
    }
}

void update_shown_picture(const std::uint8_t* indices, int width, int height,
                          const std::uint8_t* registers, int enlarge_x, int enlarge_y,
                          ShownPicture* shown) {
    shown->changed.clear();
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    const bool whole = shown->width != width || shown->height != height ||
                       shown->enlarge_x != enlarge_x || shown->enlarge_y != enlarge_y ||
                       shown->registers.size() != platform::kPaletteBytes ||
                       !same_registers(*shown, registers);
    if (whole) {
        shown->width = width;
        shown->height = height;
        shown->enlarge_x = enlarge_x;
        shown->enlarge_y = enlarge_y;
        shown->indices.assign(indices, indices + pixels);
        shown->registers.assign(registers, registers + platform::kPaletteBytes);
        shown->rgba.resize(4 * pixels * enlarge_x * enlarge_y);
        if (pixels > 0) shown->changed.push_back({0, 0, width, height});
    } else {
        for (int row = 0; row < height; ++row) {
            const std::size_t offset = static_cast<std::size_t>(row) * width;
            std::uint8_t* held = shown->indices.data() + offset;
            if (same_row(held, indices + offset, width)) continue;
            const Span span = differing_span(held, indices + offset, width);
            std::memcpy(held + span.first, indices + offset + span.first, span.end - span.first);
            add_changed_row(row, span, &shown->changed);
        }
    }
    if (shown->changed.empty()) return;
    std::uint32_t colours[platform::kColourRegisters];
    colours_of(shown->registers.data(), colours);
    for (const PictureRect& rect : shown->changed) convert_rect(rect, colours, shown);
}

}  // namespace web_machine
