// Key scripts: which keys the runner types in which frame. A line "N TOKEN..." names the
// keys typed during frame N, in order; tokens are separated by blanks: "#C" is character
// code C (0 to 255), "esc" is Escape, any other single printable character stands for
// itself. Lines whose first non-blank character is '#' are comments; blank lines are
// skipped. Frame 0 is the title screen. Several lines may name the same frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace runner {

// The largest frame number an option or a key script may name.
constexpr long kMaxFrame = 100000000;

// Reads a frame number: decimal digits only, 0 to kMaxFrame.
bool parse_frame_number(const std::string& text, long* frame);

// Frame number to the character codes typed during it, in typing order.
using KeyScript = std::map<long, std::vector<std::uint8_t>>;

// Parses the text of a key script. Lines end with LF or CR LF; a leading byte order mark is
// skipped. On a malformed line, or one holding a CR that ends no line (old Mac line ends),
// returns false with a message that names source_name and the line number in error.
bool parse_key_script(const std::string& text, const std::string& source_name, KeyScript* script,
                      std::string* error);

// The token that stands for character code `code` in a key script: "esc" for Escape, the
// character itself for printable ASCII but '#', "#C" for every other code.
std::string key_token(std::uint8_t code);

// The largest key script read: far more than a million frames of typing. A larger file
// is refused rather than read into memory.
constexpr std::size_t kLargestKeyScript = std::size_t{16} << 20;

// Reads and parses the key script file path; a file that cannot be read, is not an
// ordinary file (a FIFO is refused without waiting for its writer) or is larger than
// kLargestKeyScript is reported like a malformed line.
bool load_key_script(const std::string& path, KeyScript* script, std::string* error);

}  // namespace runner
