// Code page 437, the character set of the font and of the game's texts, as Unicode.
#pragma once

#include <cstdint>
#include <string>

namespace assets {

// The Unicode code point that code page 437 shows for code (32 to 255; the same value
// for 32 to 126, a house for 127).
char32_t cp437_code_point(std::uint8_t code);

// That code point as UTF-8.
std::string cp437_as_utf8(std::uint8_t code);

}  // namespace assets
