// Keyboard steering: each worm's pair of turn keys and the per-frame key handling that
// turns the worms and ends the program on Escape.
#pragma once

#include <cstdint>

#include "game/worm.h"

constexpr std::uint8_t kEscape = 27;  // character code that ends the program
constexpr float kTurnStep = 0.125f;   // one turn: a sixteenth of a full turn, exact

struct keytable {
    std::uint8_t l;        // character code of the turn-left key
    std::uint8_t r;        // character code of the turn-right key
    std::uint8_t pressed;  // 1 once the worm has turned in the current frame
};

namespace game {

// Worm n's two keys as load_pkey sets them (code page 437 codes).
struct KeyPair {
    std::uint8_t left;
    std::uint8_t right;
};
extern const KeyPair kWormKeys[kPlayers];

}  // namespace game

// Entry n steers worm n.
extern keytable pkey[kPlayers];

// The fixed keys: q/w, z/x, c/v, n/m, k/l, a-diaeresis (132)/apostrophe, 1/2, 8/9.
void load_pkey();

// Takes the keys typed since the last frame and empties the buffer; each worm turns at
// most once, on the first slot holding one of its keys. Escape calls quit() and stops at
// once: false then, true while the game goes on.
bool key_handler();
