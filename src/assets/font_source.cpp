// Font text to font file and back (see font_source.h).
#include "assets/font_source.h"

#include <array>
#include <cstdio>
#include <sstream>

#include "assets/code_page.h"

namespace assets {
namespace {

// Converts the editable glyph text into the packed font table and back. build_font cuts the text
// into numbered lines and walks them with one index: a header picks the 9-byte record, the eight
// lines after it fill the rows, so blocks may come in any order. Bytes gather in a local vector
// that reaches the caller only once every code has been seen, so a failed build leaves the
// caller's font as it was. dump_font uses the same marks, offsets and bit order as the parsing
// helpers, and a change to one side needs the same change on the other.
constexpr char kSetPixel = '#';
constexpr char kClearPixel = '.';
constexpr char kCommentMark = ';';
constexpr const char* kHeaderMark = "==";
constexpr const char* kSpareField = "spare=";
constexpr int kLastGlyphCode = kFirstGlyphCode + kGlyphCount - 1;

constexpr const char* kHeaderComment =
    "; Tarvelix font: 224 glyphs of 8 x 8 pixels for the code page 437 characters 32 to 255.\n"
    "; Each glyph is a line \"== CODE 'CHAR'\" and 8 rows of 8 pixels, '#' drawn, '.' not;\n"
    "; CHAR only shows which character the code is. Letters sit on row 6, descenders reach\n"
    "; row 7, and column 7 stays clear as the gap to the next character, except in the\n"
    "; box-drawing and block characters, which join their neighbours.\n"
    "; Rebuild with: tarvelix-assets font-build font.txt fontcmca.dat\n";

// One line of the text with its number (from 1).
struct Line {
    int number;
    std::string text;
};

// Blank lines stay in the result as empty strings, so an entry's number matches what an editor
// shows. A final newline adds no extra entry, because getline stops there.
std::vector<Line> split_lines(const std::string& text) {
    std::vector<Line> lines;
    std::istringstream stream(text);
    std::string line;
    for (int number = 1; std::getline(stream, line); ++number) {
        // Trailing blanks and the carriage return of a CRLF file are not part of the line.
        while (!line.empty() &&
               (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
            line.pop_back();
        }
        lines.push_back({number, line});
    }
    return lines;
}

// The emptiness test must come first, since line[0] is read next. Leading blanks are not trimmed,
// so an indented ';' is not taken as a comment.
bool is_ignored(const std::string& line) {
    return line.empty() || line[0] == kCommentMark;
}

bool starts_with(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Reads a decimal number of 1 to 3 digits at text[*at], moving *at past it.
bool read_number(const std::string& text, std::size_t* at, int* value) {
    std::size_t digits = 0;
    int number = 0;
    while (*at + digits < text.size() && text[*at + digits] >= '0' && text[*at + digits] <= '9') {
        // Refusing a fourth digit caps the value at 999, so it cannot overflow. *at and *value
        // change only on success.
        if (++digits > 3) return false;
        number = number * 10 + (text[*at + digits - 1] - '0');
    }
    if (digits == 0) return false;
    *at += digits;
    *value = number;
    return true;
}

struct Header {
    int code;
    int spare;
};

// Parses "== CODE ..." with an optional " spare=N" at the end; problem says what is wrong.
bool parse_header(const std::string& line, Header* header, std::string* problem) {
    // Starts after the two characters of "==", which the caller has already matched. Blanks are
    // optional, so "==65" reads like "== 65".
    std::size_t at = 2;
    while (at < line.size() && line[at] == ' ') ++at;
    // The number must end at a blank or at the end of the line; "65x" is refused instead of being
    // read as 65.
    if (!read_number(line, &at, &header->code) || (at < line.size() && line[at] != ' ')) {
        *problem = "a glyph header is \"== CODE 'CHAR'\" with CODE a number from 32 to 255";
        return false;
    }
    if (header->code < kFirstGlyphCode || header->code > kLastGlyphCode) {
        *problem = "code " + std::to_string(header->code) + " has no glyph (codes run 32 to 255)";
        return false;
    }
    header->spare = 0;
    // Searching from the end finds the last " spare=". The CHAR part before it is not examined.
    const std::size_t field = line.rfind(std::string(" ") + kSpareField);
    if (field != std::string::npos && field >= at) {
        // The value must run to the end of the line, so "spare=12 x" is refused. Three digits can
        // still give 256 to 999, hence the range test as well.
        std::size_t value_at = field + 1 + std::string(kSpareField).size();
        if (!read_number(line, &value_at, &header->spare) || value_at != line.size() ||
            header->spare > 255) {
            *problem = "spare= takes a number from 0 to 255";
            return false;
        }
    }
    return true;
}

// Turns a row of 8 '#' and '.' into its byte, bit 0 the leftmost pixel.
bool parse_row(const std::string& line, std::uint8_t* row) {
    // The length is checked first so that the loop can index all eight columns. "#......." gives
    // 1, "##......" gives 3 and ".......#" gives 128. *row is written only when the whole line is
    // valid.
    if (line.size() != kGlyphColumns) return false;
    std::uint8_t bits = 0;
    for (int column = 0; column < kGlyphColumns; ++column) {
        if (line[column] == kSetPixel) {
            bits = static_cast<std::uint8_t>(bits | 1 << column);
        } else if (line[column] != kClearPixel) {
            return false;
        }
    }
    *row = bits;
    return true;
}

bool fail(std::string* error, const std::string& source, int line, const std::string& problem) {
    if (error != nullptr) {
        *error = source + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + problem;
    }
    return false;
}

}  // namespace

bool build_font(const std::string& text, const std::string& source, std::vector<std::uint8_t>* font,
                std::string* error) {
    std::vector<std::uint8_t> bytes(kFontFileBytes, 0);
    std::array<int, kGlyphCount> defined_at{};  // line of each code's header, 0 while missing
    const std::vector<Line> lines = split_lines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        if (is_ignored(line.text)) continue;
        if (!starts_with(line.text, kHeaderMark)) {
            return fail(error, source, line.number,
                        "expected a glyph header \"== CODE 'CHAR'\", a comment or a blank line");
        }
        Header header;
        std::string problem;
        if (!parse_header(line.text, &header, &problem)) {
            return fail(error, source, line.number, problem);
        }
        // parse_header has limited the code to 32 to 255, so this is 0 to 223. Code 65 becomes
        // glyph 33, whose record starts at byte 297.
        const int glyph = header.code - kFirstGlyphCode;
        if (defined_at[glyph] != 0) {
            return fail(error, source, line.number,
                        "code " + std::to_string(header.code) + " is already drawn on line " +
                            std::to_string(defined_at[glyph]));
        }
        defined_at[glyph] = line.number;
        std::uint8_t* record = bytes.data() + glyph * kGlyphRecordBytes;
        record[0] = static_cast<std::uint8_t>(header.spare);
        for (int row = 0; row < kGlyphRows; ++row) {
            // Moves the outer loop's own index, so that loop resumes after the last row. Blank and
            // comment lines are not skipped inside a glyph: they count as bad rows. When the text
            // ends early, line still refers to the header, which is the line reported.
            if (++i >= lines.size()) {
                return fail(error, source, line.number,
                            "code " + std::to_string(header.code) + " has " + std::to_string(row) +
                                " rows, not 8");
            }
            if (!parse_row(lines[i].text, record + 1 + row)) {
                return fail(error, source, lines[i].number,
                            "row " + std::to_string(row) + " of code " +
                                std::to_string(header.code) +
                                " is not 8 characters of '#' and '.'");
            }
        }
    }
    // Reports the lowest missing code, without a line number because no line holds it.
    for (int glyph = 0; glyph < kGlyphCount; ++glyph) {
        if (defined_at[glyph] == 0) {
            return fail(error, source, 0,
                        "code " + std::to_string(kFirstGlyphCode + glyph) + " is missing");
        }
    }
    *font = std::move(bytes);
    return true;
}

// Reads kFontFileBytes bytes from font without any length to check, so the caller must supply the
// full table.
std::string dump_font(const std::uint8_t* font) {
    std::string text = kHeaderComment;
    for (int glyph = 0; glyph < kGlyphCount; ++glyph) {
        const std::uint8_t* record = font + glyph * kGlyphRecordBytes;
        const auto code = static_cast<std::uint8_t>(kFirstGlyphCode + glyph);
        text += "\n== " + std::to_string(code) + " '" + cp437_as_utf8(code) + "'";
        // A spare byte of 0 is left out; parse_header reads a missing field as 0, so the byte
        // survives the round trip.
        if (record[0] != 0) text += std::string(" ") + kSpareField + std::to_string(record[0]);
        text += '\n';
        for (int row = 0; row < kGlyphRows; ++row) {
            for (int column = 0; column < kGlyphColumns; ++column) {
                // The shift binds tighter than the mask: bit 0 is written first and becomes the
                // leftmost character.
                text += (record[1 + row] >> column & 1) != 0 ? kSetPixel : kClearPixel;
            }
            text += '\n';
        }
    }
    return text;
}

}  // namespace assets
