// Keys read from a terminal: what the bytes a terminal sends become in the BIOS keyboard
// buffer when the machine has no display.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/sdl/sdl_terminal.h"

namespace tarvelix::sdl_machine {
namespace {

struct TerminalCase {
    const char* name;
    std::string bytes;
    std::vector<std::pair<int, int>> keys;  // character, scan code
};

// Names the case in test listings.
void PrintTo(const TerminalCase& c, std::ostream* os) {
    *os << c.name;
}

class TerminalInput : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(TerminalInput, BecomesKeys) {
    const TerminalCase& c = GetParam();
    std::vector<BiosKey> keys;
    translate_terminal_input(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size(),
                             &keys);
    std::vector<std::pair<int, int>> got;
    for (const BiosKey& key : keys) got.emplace_back(key.character, key.scan);
    EXPECT_EQ(got, c.keys);
}

INSTANTIATE_TEST_SUITE_P(
    Characters, TerminalInput,
    ::testing::Values(
        TerminalCase{"letters_in_order", "qwQ", {{'q', 0x10}, {'w', 0x11}, {'Q', 0x10}}},
        TerminalCase{"apostrophe", "'", {{39, 0x2B}}},
        TerminalCase{"a_umlaut_utf8", "\xC3\xA4", {{132, 0x28}}},
        TerminalCase{"capital_o_umlaut_utf8", "\xC3\x96", {{153, 0x27}}},
        TerminalCase{"box_drawing_utf8", "\xE2\x94\x80", {{196, 0}}},
        TerminalCase{"section_sign", "\xC2\xA7", {{21, 0x29}}},
        TerminalCase{"euro_is_not_in_code_page_437",
                     "\xE2\x82\xAC"
                     "a",
                     {{'a', 0x1E}}},
        TerminalCase{"malformed_utf8_skipped",
                     "\xC3"
                     "q",
                     {{'q', 0x10}}},
        TerminalCase{"cut_off_utf8_dropped", "q\xE2\x94", {{'q', 0x10}}},
        TerminalCase{"enter_backspace_tab", "\r\x7f\t", {{13, 0x1C}, {8, 0x0E}, {9, 0x0F}}},
        TerminalCase{"control_code", "\x11", {{17, 0x10}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Escape alone is the Escape key; the sequences of the cursor and function keys are those
// keys, with parameters (modifiers) ignored; unknown sequences give nothing.
INSTANTIATE_TEST_SUITE_P(
    EscapeSequences, TerminalInput,
    ::testing::Values(
        TerminalCase{"escape_alone", "\x1B", {{27, 0x01}}},
        TerminalCase{"escape_then_letter", "\x1Bq", {{27, 0x01}, {'q', 0x10}}},
        TerminalCase{"two_escapes", "\x1B\x1B", {{27, 0x01}, {27, 0x01}}},
        TerminalCase{"cursor_up", "\x1B[A", {{224, 0x48}}},
        TerminalCase{"cursor_left_application_mode", "\x1BOD", {{224, 0x4B}}},
        TerminalCase{"ctrl_right", "\x1B[1;5C", {{224, 0x4D}}},
        TerminalCase{"delete", "\x1B[3~", {{224, 0x53}}}, TerminalCase{"f1", "\x1BOP", {{0, 0x3B}}},
        TerminalCase{"f5", "\x1B[15~", {{0, 0x3F}}}, TerminalCase{"f12", "\x1B[24~", {{0, 0x86}}},
        TerminalCase{"linux_console_f2", "\x1B[[B", {{0, 0x3C}}},
        TerminalCase{"unknown_sequence", "\x1B[99~q", {{'q', 0x10}}},
        TerminalCase{"sequence_then_escape", "\x1B[B\x1B", {{224, 0x50}, {27, 0x01}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvelix::sdl_machine
