// Keys from a terminal in raw mode (see sdl_terminal.h).
#include "platform/sdl/sdl_terminal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

namespace tarvelix::sdl_machine {
namespace {

// Terminal bytes become BIOS key entries here. read_terminal_keys polls standard input and hands
// each chunk to translate_terminal_input, which sorts by the first byte: escape sequences, control
// bytes, plain ASCII or UTF-8. Helpers that consume several bytes return the index to go on from,
// and a key with character and scan code both 0 means that nothing was recognised. No decoding
// state passes from one chunk to the next. start_terminal_keys must succeed before anything is
// read, and it saves the settings that restore_terminal puts back.
constexpr std::uint8_t kEscapeByte = 0x1B;
constexpr std::uint8_t kDeleteByte = 0x7F;
constexpr std::uint8_t kFirstHighCharacter = 0x80;
constexpr BiosKey kEnterKey = {13, 0x1C};
constexpr BiosKey kBackspaceKey = {8, 0x0E};
constexpr BiosKey kTabKey = {9, 0x0F};
constexpr std::uint8_t kNone = 0;
constexpr std::uint8_t kExtended = 224;

// The Unicode code points of code page 437's characters 128 to 255.
constexpr char32_t kHighHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
constexpr char32_t kSectionSign = 0x00A7;  // code page 437 shows it at 21
constexpr std::uint8_t kSectionCharacter = 21;

// The PC keys behind the final letter of "ESC [ X" and "ESC O X".
BiosKey key_of_final(std::uint8_t final_byte) {
    // Cursor keys carry character 224, function keys character 0; P to S are F1 to F4.
    switch (final_byte) {
        case 'A':
            return {kExtended, 0x48};
        case 'B':
            return {kExtended, 0x50};
        case 'C':
            return {kExtended, 0x4D};
        case 'D':
            return {kExtended, 0x4B};
        case 'H':
            return {kExtended, 0x47};
        case 'F':
            return {kExtended, 0x4F};
        case 'P':
            return {kNone, 0x3B};
        case 'Q':
            return {kNone, 0x3C};
        case 'R':
            return {kNone, 0x3D};
        case 'S':
            return {kNone, 0x3E};
        default:
            return {kNone, 0};
    }
}

// The PC keys behind "ESC [ N ~".
BiosKey key_of_number(int number) {
    // Terminals disagree on Home and End, hence two numbers for each.
    switch (number) {
        case 1:
        case 7:
            return {kExtended, 0x47};
        case 2:
            return {kExtended, 0x52};
        case 3:
            return {kExtended, 0x53};
        case 4:
        case 8:
            return {kExtended, 0x4F};
        case 5:
            return {kExtended, 0x49};
        case 6:
            return {kExtended, 0x51};
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            // F1 to F5 have consecutive scan codes: 13 gives 0x3B + 2 = 0x3D, F3.
            return {kNone, static_cast<std::uint8_t>(0x3B + number - 11)};
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            // The numbering skips 16, so F6 to F10 need their own base: 19 gives 0x40 + 2 = 0x42,
            // F8.
            return {kNone, static_cast<std::uint8_t>(0x40 + number - 17)};
        case 23:
            return {kNone, 0x85};
        case 24:
            return {kNone, 0x86};
        default:
            return {kNone, 0};
    }
}

// Reads an escape sequence whose introducer ("ESC [" or "ESC O") ends before bytes[i];
// returns the index after it and puts the key in key (scan 0 when unknown).
std::size_t read_sequence(const std::uint8_t* bytes, std::size_t count, std::size_t i,
                          bool control_sequence, BiosKey* key) {
    *key = {kNone, 0};
    // The chunk ended right after the introducer: the key stays empty and the caller adds nothing.
    if (i >= count) return i;
    if (!control_sequence) {
        *key = key_of_final(bytes[i]);
        return i + 1;
    }
    // The Linux console's F1 to F5: "ESC [ [ A" to "ESC [ [ E".
    if (bytes[i] == '[') {
        if (i + 1 < count && bytes[i + 1] >= 'A' && bytes[i + 1] <= 'E') {
            *key = {kNone, static_cast<std::uint8_t>(0x3B + bytes[i + 1] - 'A')};
        }
        // Both bytes are consumed even when the letter is unknown; the result is held to count
        // when the chunk ends after the second bracket.
        return i + 2 <= count ? i + 2 : count;
    }
    int number = 0;
    bool first_parameter = true;
    for (; i < count; ++i) {
        const std::uint8_t b = bytes[i];
        if (b >= '0' && b <= '9') {
            // Only the first parameter picks the key; later ones carry modifiers, so "ESC [ 1 ; 5
            // C" is plain cursor right. The limit keeps a long run of digits from overflowing:
            // number never passes 9999.
            if (first_parameter && number < 1000) number = number * 10 + (b - '0');
        } else if (b == ';') {
            first_parameter = false;
        } else if (b >= 0x40 && b <= 0x7E) {
            *key = b == '~' ? key_of_number(number) : key_of_final(b);
            return i + 1;
        } else if (b < 0x20 || b > 0x3F) {
            return i;  // not a sequence after all: the byte is read on its own
        }
    }
    // The chunk ended before a final byte, so the partial sequence is consumed without a key.
    return i;
}

// Decodes the UTF-8 character starting at bytes[i]; returns the index after it and puts
// the code point in c (0 for a malformed or cut-off one, whose first byte is skipped).
std::size_t decode_utf8(const std::uint8_t* bytes, std::size_t count, std::size_t i, char32_t* c) {
    const std::uint8_t lead = bytes[i];
    int extra = 0;
    char32_t value = 0;
    // The lead byte tells how many bytes follow and holds the top bits. For C3 A9, 0x03 is kept,
    // then 0x03 << 6 | 0x29 gives 0xE9.
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        value = lead & 0x07;
    } else {
        *c = 0;
        return i + 1;
    }
    // i + extra is the index of the character's last byte, which must lie inside the chunk before
    // the loop reads it.
    if (i + extra >= count) {
        *c = 0;
        return i + 1;
    }
    for (int k = 1; k <= extra; ++k) {
        const std::uint8_t b = bytes[i + k];
        if ((b & 0xC0) != 0x80) {
            *c = 0;
            // Skipping just the lead byte keeps whatever interrupted the character: in C3 41 the
            // 'A' is still read as a key.
            return i + 1;
        }
        value = value << 6 | (b & 0x3F);
    }
    *c = value;
    return i + 1 + extra;
}

// The position in the table gives the character: 0xE9 is at index 2, so it becomes 0x82. The table
// has no 0, so the 0 that decode_utf8 reports for malformed input ends as kNone and is dropped.
std::uint8_t code_page_437_of(char32_t c) {
    if (c == kSectionSign) return kSectionCharacter;
    for (int k = 0; k < 128; ++k) {
        if (kHighHalf[k] == c) return static_cast<std::uint8_t>(kFirstHighCharacter + k);
    }
    return kNone;
}

void add_key(BiosKey key, std::vector<BiosKey>* keys) {
    // Function keys have character 0, so only a key with both parts 0 is left out.
    if (key.character != kNone || key.scan != 0) keys->push_back(key);
}

BiosKey key_of_control_byte(std::uint8_t b) {
    // Enter, Backspace and Tab must be tested first, since their bytes also lie in the range 1 to
    // 26 of the Ctrl+letter codes below.
    if (b == '\r' || b == '\n') return kEnterKey;
    if (b == 0x08) return kBackspaceKey;
    if (b == '\t') return kTabKey;
    // Byte 4 is Ctrl+D: it keeps character 4 and takes the scan code of 'd'.
    if (b >= 1 && b <= 26) return {b, scan_code_of(static_cast<std::uint8_t>('a' + b - 1))};
    return {kNone, 0};
}

// Set only once raw mode is in force, so that g_saved_settings is never applied before it has been
// filled.
bool g_raw_mode = false;
termios g_saved_settings;

}  // namespace

void translate_terminal_input(const std::uint8_t* bytes, std::size_t count,
                              std::vector<BiosKey>* keys) {
    std::size_t i = 0;
    while (i < count) {
        const std::uint8_t b = bytes[i];
        if (b == kEscapeByte) {
            // An ESC that ends the chunk, or has any other byte after it, is the Escape key; that
            // other byte is then read on its own.
            const bool introducer = i + 1 < count && (bytes[i + 1] == '[' || bytes[i + 1] == 'O');
            if (!introducer) {
                keys->push_back(kEscapeKey);
                ++i;
                continue;
            }
            BiosKey key;
            i = read_sequence(bytes, count, i + 2, bytes[i + 1] == '[', &key);
            add_key(key, keys);
        } else if (b == kDeleteByte) {
            // Terminals commonly send 0x7F for Backspace; the Delete key arrives as "ESC [ 3 ~".
            keys->push_back(kBackspaceKey);
            ++i;
        } else if (b < 0x20) {
            add_key(key_of_control_byte(b), keys);
            ++i;
        } else if (b < kFirstHighCharacter) {
            keys->push_back({b, scan_code_of(b)});
            ++i;
        } else {
            char32_t c = 0;
            i = decode_utf8(bytes, count, i, &c);
            const std::uint8_t character = code_page_437_of(c);
            if (character != kNone) keys->push_back({character, scan_code_of(character)});
        }
    }
}

bool start_terminal_keys() {
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &g_saved_settings) != 0) return false;
    termios raw = g_saved_settings;
    // Signals stay on, so Ctrl+C still ends the program; output processing stays on, so
    // the report at exit keeps its line breaks.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    // Without IXON, Ctrl+S and Ctrl+Q arrive as keys instead of stopping the output; without
    // ISTRIP, bytes keep the eighth bit that UTF-8 needs.
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IXON | ISTRIP);
    // With both at 0, read returns at once even when no byte is waiting.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return false;
    g_raw_mode = true;
    std::atexit(restore_terminal);
    return true;
}

void restore_terminal() {
    // The flag stays set, so a call from a signal handler and another at exit just apply the same
    // settings twice.
    if (g_raw_mode) tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_settings);
}

void read_terminal_keys(std::vector<BiosKey>* keys) {
    if (!g_raw_mode) return;
    std::uint8_t chunk[256];
    pollfd input = {STDIN_FILENO, POLLIN, 0};
    // The zero timeout makes poll return at once; looping drains input longer than one chunk.
    while (poll(&input, 1, 0) > 0 && (input.revents & POLLIN)) {
        const ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
        // At end of input poll can go on reporting readable data, so a read of 0 must end the loop
        // or it would spin.
        if (got <= 0) return;
        translate_terminal_input(chunk, static_cast<std::size_t>(got), keys);
    }
}

}  // namespace tarvelix::sdl_machine
