// The font as editable text and as the font file the game reads: 224 glyphs of 8 x 8
// for codes 32 to 255, each a record of 9 bytes (a spare byte that is not drawn, then
// rows 0 to 7 with bit 0 the leftmost pixel).
//
// The text holds one block per glyph: a header line "== CODE 'CHAR'" (CHAR shows the code
// page 437 character for the reader and is not checked), optionally ending in
// " spare=N" when the spare byte is not 0, then 8 rows of 8 characters, '#' a set pixel
// and '.' a clear one. Blank lines and lines starting with ';' are ignored. Every code
// appears exactly once, in any order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assets {

constexpr int kFirstGlyphCode = 32;
constexpr int kGlyphCount = 224;
constexpr int kGlyphRecordBytes = 9;
constexpr int kGlyphRows = 8;
constexpr int kGlyphColumns = 8;
constexpr std::size_t kFontFileBytes = kGlyphCount * kGlyphRecordBytes;  // 2016

// The font file of a font text. On failure returns false with "source:line: problem"
// in error; source names the text in messages.
bool build_font(const std::string& text, const std::string& source, std::vector<std::uint8_t>* font,
                std::string* error);

// The font text of the 2016 bytes of a font file, glyphs in code order under a fixed
// comment header: what build_font turns back into the same bytes.
std::string dump_font(const std::uint8_t* font);

}  // namespace assets
