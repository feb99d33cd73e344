// Numbers and names as players type them (see typed_values.h).
#include "frontend/typed_values.h"

namespace frontend {

bool parse_bounded(const std::string& text, int largest, int* value) {
    // At most nine digits keep the sum within a 32-bit int: 999999999 is below 2147483647. Leading
    // zeros count towards the nine, so "0000000001" is refused.
    if (text.empty() || text.size() > 9) return false;
    long number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
    }
    if (number > largest) return false;
    *value = static_cast<int>(number);
    return true;
}

bool valid_name(const std::string& name) {
    int characters = 0;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < ' ' || byte == 127) return false;
        // UTF-8 continuation bytes (10xxxxxx) are not counted: "é", the bytes C3 A9, is one
        // character.
        if ((byte & 0xC0) != 0x80) ++characters;
    }
    return characters <= kNameCharacters;
}

}  // namespace frontend
