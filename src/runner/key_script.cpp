// Parsing key scripts.
#include "runner/key_script.h"

#include "files/whole_files.h"

namespace runner {

// Turns the text of a key script into lists of character codes by frame, and a code back into its
// token. load_key_script reads the whole file and hands its text to parse_key_script, which cuts
// it into lines and each line into tokens: a frame number, then keys. The first malformed line
// ends the parse with false and a message, and the script then still holds the keys taken before
// it.
bool parse_frame_number(const std::string& text, long* frame) {
    if (text.empty()) return false;
    long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        // Past kMaxFrame the number is out of range however it goes on; leading zeros
        // never get there.
        value = value * 10 + (c - '0');
        // Tested after each digit, so value never passes 10 * kMaxFrame + 9 = 1000000009, which
        // fits even a 32-bit long.
        if (value > kMaxFrame) return false;
    }
    *frame = value;
    return true;
}

namespace {

constexpr std::uint8_t kEscapeCode = 27;
constexpr char kCodeMark = '#';
constexpr int kLargestCode = 255;
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// The CR of a CR LF line end counts as a blank.
bool is_blank(char c) {
    // The carriage return counts as a blank, so a line ending in CR LF yields the same tokens as
    // one ending in LF.
    return c == ' ' || c == '\t' || c == '\r';
}

std::vector<std::string> split_blanks(const std::string& line) {
    std::vector<std::string> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_blank(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !is_blank(line[i])) ++i;
        // After trailing blanks start equals the line's size and nothing is added. No token is
        // ever empty, which lets the callers read a token's first character unchecked.
        if (i > start) tokens.push_back(line.substr(start, i - start));
    }
    return tokens;
}

// "#C" with C decimal 0 to 255.
bool parse_code(const std::string& digits, std::uint8_t* code) {
    // Three digits keep value at 999 or less before the range test; "0007" is refused for its
    // length.
    if (digits.empty() || digits.size() > 3) return false;
    int value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value > kLargestCode) return false;
    *code = static_cast<std::uint8_t>(value);
    return true;
}

bool parse_token(const std::string& token, std::uint8_t* code) {
    if (token == "esc") {
        *code = kEscapeCode;
        return true;
    }
    // Single characters are taken before the code mark is looked at: "7" types the digit, code 55,
    // while "#7" types code 7, and a lone "#" after the frame number types itself.
    if (token.size() == 1) {
        const auto c = static_cast<unsigned char>(token[0]);
        if (c < 0x21 || c > 0x7E) return false;
        *code = c;
        return true;
    }
    if (token[0] == kCodeMark) return parse_code(token.substr(1), code);
    return false;
}

}  // namespace

bool parse_key_script(const std::string& text, const std::string& source_name, KeyScript* script,
                      std::string* error) {
    // A byte order mark, as some editors write first, is no part of the first line.
    std::size_t start = text.rfind(kByteOrderMark, 0) == 0 ? sizeof kByteOrderMark - 1 : 0;
    long line_number = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        ++line_number;
        const std::string where = source_name + ":" + std::to_string(line_number) + ": ";

        // Lines end with LF or CR LF; a CR anywhere else is most likely an old Mac line end,
        // which would turn the rest of the script into keys of this line's frame.
        const std::size_t carriage_return = line.find('\r');
        if (carriage_return != std::string::npos && carriage_return + 1 < line.size()) {
            *error = where +
                     "a carriage return inside the line: lines must end with LF or CR LF, not "
                     "with CR alone";
            return false;
        }
        const auto tokens = split_blanks(line);
        if (tokens.empty() || tokens[0][0] == kCodeMark) continue;
        long frame = 0;
        if (!parse_frame_number(tokens[0], &frame)) {
            *error = where + "the line must start with a frame number, 0 to " +
                     std::to_string(kMaxFrame) + ", not '" + tokens[0] + "'";
            return false;
        }
        auto& keys = (*script)[frame];
        for (std::size_t i = 1; i < tokens.size(); ++i) {
            std::uint8_t code = 0;
            if (!parse_token(tokens[i], &code)) {
                *error = where + "unknown key '" + tokens[i] +
                         "' (a single printable character, #C with C from 0 to 255, or esc)";
                return false;
            }
            keys.push_back(code);
        }
    }
    return true;
}

std::string key_token(std::uint8_t code) {
    if (code == kEscapeCode) return "esc";
    // The mark itself is written as "#35", and the space as "#32", since a bare space would be
    // lost between tokens.
    if (code >= 0x21 && code <= 0x7E && code != kCodeMark)
        return std::string(1, static_cast<char>(code));
    return kCodeMark + std::to_string(code);
}

bool load_key_script(const std::string& path, KeyScript* script, std::string* error) {
    std::vector<std::uint8_t> bytes;
    std::string problem;
    if (!files::read_whole_file(path, kLargestKeyScript, &bytes, &problem)) {
        // "path: problem" from the reader, as "path: cannot read the key script: problem".
        const std::string prefix = files::file_problem(path, "");
        *error = files::file_problem(
            path, "cannot read the key script: " +
                      problem.substr(problem.rfind(prefix, 0) == 0 ? prefix.size() : 0));
        return false;
    }
    return parse_key_script(std::string(bytes.begin(), bytes.end()), path, script, error);
}

}  // namespace runner
