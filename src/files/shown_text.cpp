// Escaping quoted input for messages (see shown_text.h).
#include "files/shown_text.h"

#include <cstdint>
#include <cstdio>

namespace tarvelix::files {
namespace {

// Two hex digits, zero padded, so byte 0x07 becomes \x07 and every result is four characters long.
std::string hex_byte(unsigned char byte) {
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02x", byte);
    return text;
}

std::string code_point_text(std::uint32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "\\u{%04X}", static_cast<unsigned>(code));
    return text;
}

// Characters that show nothing or reorder the text around them.
bool is_hidden(std::uint32_t code) {
    return (code >= 0x80 && code <= 0x9F) || code == 0xAD || (code >= 0x200B && code <= 0x200F) ||
           (code >= 0x2028 && code <= 0x202E) || (code >= 0x2060 && code <= 0x2069) ||
           code == 0xFEFF;
}

// The length of a well-formed UTF-8 sequence at text[at] of two to four bytes, with its code
// point; 0 when the bytes there are not one.
std::size_t utf8_sequence(const std::string& text, std::size_t at, std::uint32_t* code) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    std::uint32_t least = 0;
    // C0 and C1 are left out because they could only begin an overlong form of an ASCII character.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        least = 0x80;
        *code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        least = 0x800;
        *code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        least = 0x10000;
        *code = lead & 0x07;
    } else {
        return 0;
    }
    // Checked before the loop, so a sequence cut off by the end of the text is refused without
    // reading past it.
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return 0;
        *code = *code << 6 | (next & 0x3F);
    }
    const bool surrogate = *code >= 0xD800 && *code <= 0xDFFF;
    // Overlong forms fall below least: E0 80 80 decodes to 0, under 0x800. F4 90 80 80 decodes to
    // 0x110000, past the last code point.
    return *code < least || *code > 0x10FFFF || surrogate ? 0 : length;
}

}  // namespace

std::string shown_text(const std::string& text) {
    std::string shown;
    shown.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            const bool plain = (byte >= 0x20 && byte != 0x7F) || byte == '\n' || byte == '\t';
            shown += plain ? std::string(1, static_cast<char>(byte)) : hex_byte(byte);
            ++at;
            continue;
        }
        std::uint32_t code = 0;
        const std::size_t length = utf8_sequence(text, at, &code);
        if (length == 0) {
            // Skips one byte rather than the length its lead promised, so a good character right
            // after it survives: C3 41 is shown as \xc3 followed by A.
            shown += hex_byte(byte);
            ++at;
            continue;
        }
        shown += is_hidden(code) ? code_point_text(code) : text.substr(at, length);
        at += length;
    }
    return shown;
}

}  // namespace tarvelix::files
