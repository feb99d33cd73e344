// Messages that quote what a user or a file gave (a file name, a key script's token, an
// argument) are shown through shown_text, so that no byte of that input can reach the
// terminal as a control sequence, end the message early or hide in it unseen.
#pragma once

#include <string>

namespace tarvelix::files {

// text with each byte that a terminal would act on or not show written out: the control
// bytes but the line feed and the tab as \xHH (NUL as \x00, ESC as \x1b, DEL as \x7f), bytes
// that are not UTF-8 as \xHH, and the characters that are invisible or move other text (the
// C1 controls, the byte order mark, the zero-width and direction marks) as \u{HHHH}.
std::string shown_text(const std::string& text);

}  // namespace tarvelix::files

namespace files = tarvelix::files;
