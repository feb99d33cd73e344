// Palette text to palette file and back (see palette_source.h).
#include "assets/palette_source.h"

#include <array>
#include <cstdio>
#include <sstream>

namespace assets {
namespace {

// Reads and writes palettes as text and checks raw palette bytes. build_palette handles one line
// at a time: it strips the comment, parses four numbers, checks ranges and repeats, then stores
// three bytes at 3 * index. The result stays in a local vector until all 256 entries are known to
// be set, so a failure leaves the caller's palette as it was. Text from dump_palette builds back
// into the same bytes as long as every component is at most 63.
constexpr char kCommentMark = ';';
constexpr std::size_t kLongestNumber = 3;

constexpr const char* kHeaderComment =
    "; Palette: one line per entry, INDEX RED GREEN BLUE, each component 0 to 63.\n"
    "; Rebuild with: tarvelix-assets pal-build SOURCE.txt NAME.pal\n";

// A line of 0 is left out of the message, for problems such as a missing entry. error may be null;
// the result is false either way.
bool fail(std::string* error, const std::string& source, int line, const std::string& problem) {
    if (error != nullptr) {
        *error = source + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + problem;
    }
    return false;
}

// Splits a line (comment removed) into its blank-separated words.
std::vector<std::string> words_of(const std::string& line) {
    // With no ';' find returns npos and substr keeps the whole line. Extraction skips any white
    // space, so tabs and the carriage return of a CRLF file need no trimming.
    std::istringstream stream(line.substr(0, line.find(kCommentMark)));
    std::vector<std::string> words;
    for (std::string word; stream >> word;) words.push_back(word);
    return words;
}

// A decimal number of 1 to 3 digits and nothing else.
bool parse_number(const std::string& word, int* value) {
    // Three digits cap the value at 999, so it cannot overflow. Signs are refused too, which is
    // why callers test only upper limits.
    if (word.empty() || word.size() > kLongestNumber) return false;
    int number = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
    }
    *value = number;
    return true;
}

}  // namespace

bool build_palette(const std::string& text, const std::string& source,
                   std::vector<std::uint8_t>* palette, std::string* error) {
    std::vector<std::uint8_t> bytes(kPaletteFileBytes, 0);
    std::array<int, kPaletteEntries> defined_at{};  // line of each entry, 0 while missing
    std::istringstream stream(text);
    std::string line;
    for (int number = 1; std::getline(stream, line); ++number) {
        const std::vector<std::string> words = words_of(line);
        if (words.empty()) continue;
        int values[4];
        bool numbers = words.size() == 4;
        // The word count is tested first so that words[i] exists. Parsing stops at the first bad
        // word, and values is read only when all four were parsed.
        for (std::size_t i = 0; numbers && i < 4; ++i) numbers = parse_number(words[i], &values[i]);
        if (!numbers) {
            return fail(error, source, number,
                        "expected INDEX RED GREEN BLUE, four numbers separated by blanks");
        }
        const int index = values[0];
        if (index >= kPaletteEntries) {
            return fail(error, source, number,
                        "index " + std::to_string(index) + " is not an entry (0 to 255)");
        }
        for (int c = 1; c < 4; ++c) {
            if (values[c] > kLargestComponent) {
                return fail(
                    error, source, number,
                    "component " + std::to_string(values[c]) + " is out of range (0 to 63)");
            }
        }
        // A repeated index is refused even if its colour is the same.
        if (defined_at[index] != 0) {
            return fail(error, source, number,
                        "entry " + std::to_string(index) + " is already set on line " +
                            std::to_string(defined_at[index]));
        }
        defined_at[index] = number;
        // Entry 5 fills bytes 15, 16 and 17.
        for (int c = 0; c < 3; ++c) bytes[3 * index + c] = static_cast<std::uint8_t>(values[c + 1]);
    }
    for (int index = 0; index < kPaletteEntries; ++index) {
        if (defined_at[index] == 0) {
            return fail(error, source, 0, "entry " + std::to_string(index) + " is missing");
        }
    }
    *palette = std::move(bytes);
    return true;
}

std::string dump_palette(const std::uint8_t* palette) {
    std::string text = kHeaderComment;
    char line[32];
    for (int index = 0; index < kPaletteEntries; ++index) {
        // Even components of three digits make a line of only 16 characters and a newline, well
        // within the buffer.
        std::snprintf(line, sizeof line, "%3d  %2d %2d %2d\n", index, palette[3 * index],
                      palette[3 * index + 1], palette[3 * index + 2]);
        text += line;
    }
    return text;
}

bool check_palette_bytes(const std::uint8_t* bytes, std::size_t count, std::string* problem) {
    if (count < kPaletteFileBytes) {
        *problem = "truncated: " + std::to_string(count) + " bytes, a palette has 768";
        return false;
    }
    for (std::size_t i = 0; i < kPaletteFileBytes; ++i) {
        // Stops at the first byte out of range. Byte 100 would be the green of entry 33, since 100
        // = 3 x 33 + 1.
        if (bytes[i] > kLargestComponent) {
            *problem = "not a palette: byte " + std::to_string(i) + " is " +
                       std::to_string(bytes[i]) + ", components run 0 to 63";
            return false;
        }
    }
    return true;
}

}  // namespace assets
