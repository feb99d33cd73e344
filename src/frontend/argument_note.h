// What the game makes of its argument when that is not what was typed: the game reads the
// first character as the display mode and the second as the number of worms, and takes
// anything else quietly (`tarvelix 8` plays 640 x 400 with two worms). The front end says
// so, and how to ask for what was probably meant; the game itself reads it as ever.
#pragma once

#include <string>

namespace frontend {

// A one-line warning for an argument the game reads otherwise than typed (a mode past 3, a
// number of worms missing where a single digit 4 to 8 was typed, outside 2 to 8, or
// characters after the second), naming what it plays and the argument that asks for it;
// empty when the game plays what was typed.
std::string argument_note(const std::string& argument);

}  // namespace frontend
