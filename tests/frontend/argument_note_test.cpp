// The warning for a game argument the game reads otherwise than typed.
#include "frontend/argument_note.h"

#include <gtest/gtest.h>

namespace frontend {
namespace {

// Runs each argument through argument_note and compares the whole text, so a change of wording has
// to be made here too. An empty expected note stands for an argument that needs no warning, such
// as '17', a lone display mode or '-h'.
TEST(ArgumentNote, SaysWhatTheGamePlaysAndHowToAskForWhatWasMeant) {
    // In '8' the first character is no mode, so 640 x 400 is played, and the missing second one
    // gives 2 worms; the note suggests '08'. '9' gets no such hint, as 9 worms are out of range.
    // '09' plays with 8 worms, '31' with 2, and the third character of '178' has no effect.
    const struct {
        const char* argument;
        const char* note;  // empty: none
    } cases[] = {
        {"17", ""},
        {"0", ""},
        {"3", ""},
        {"", ""},
        {"-h", ""},
        {"8",
         "'8' plays 640 x 400 with 2 worms: the first character is the display mode (0 to 3), the "
         "second the number of worms (2 to 8); for 8 worms in 640 x 400 ask for '08'"},
        {"4",
         "'4' plays 640 x 400 with 2 worms: the first character is the display mode (0 to 3), the "
         "second the number of worms (2 to 8); for 4 worms in 640 x 400 ask for '04'"},
        {"9",
         "'9' plays 640 x 400 with 2 worms: the first character is the display mode (0 to 3), the "
         "second the number of worms (2 to 8)"},
        {"09",
         "'09' plays 640 x 400 with 8 worms: the first character is the display mode (0 to 3), "
         "the second the number of worms (2 to 8)"},
        {"31",
         "'31' plays 1024 x 768 with 2 worms: the first character is the display mode (0 to 3), "
         "the second the number of worms (2 to 8)"},
        {"178",
         "'178' plays 640 x 480 with 7 worms: the first character is the display mode (0 to 3), "
         "the second the number of worms (2 to 8)"},
        {"x5",
         "'x5' plays 640 x 400 with 5 worms: the first character is the display mode (0 to 3), "
         "the second the number of worms (2 to 8)"},
    };
    for (const auto& c : cases) EXPECT_EQ(argument_note(c.argument), c.note) << c.argument;
}

}  // namespace
}  // namespace frontend
