// Palettes as editable text and as the 768-byte palette files the game reads.
//
// The text holds one line per palette entry, "INDEX RED GREEN BLUE", the index 0 to 255
// and the components 0 to 63 (the colour registers keep 6 bits), separated by blanks.
// A ';' starts a comment that runs to the end of the line; blank lines are ignored.
// Every index appears exactly once, in any order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assets {

constexpr int kPaletteEntries = 256;
constexpr std::size_t kPaletteFileBytes = 3 * kPaletteEntries;  // 768
constexpr int kLargestComponent = 63;

// The palette file of a palette text. On failure returns false with
// "source:line: problem" in error.
bool build_palette(const std::string& text, const std::string& source,
                   std::vector<std::uint8_t>* palette, std::string* error);

// The palette text of 768 palette bytes (components 0 to 63), entries in index order
// under a fixed comment header.
std::string dump_palette(const std::uint8_t* palette);

// Checks that the first 768 bytes of bytes form a palette: present, and every component
// 0 to 63. Otherwise returns false and says why in problem ("truncated ...").
bool check_palette_bytes(const std::uint8_t* bytes, std::size_t count, std::string* problem);

}  // namespace assets
