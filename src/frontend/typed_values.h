// The values players type, on the command line or in the settings file, read the one way:
// numbers of decimal digits only, and worms' names.
#pragma once

#include <string>

namespace frontend {

// The longest name a worm may have, in characters (UTF-8).
constexpr int kNameCharacters = 12;

// Decimal digits only, at most `largest`; *value unchanged when false.
bool parse_bounded(const std::string& text, int largest, int* value);

// A name of at most kNameCharacters characters, none of them a control character.
bool valid_name(const std::string& name);

}  // namespace frontend
