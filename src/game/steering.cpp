// The key table and key_handler.
#include "game/steering.h"

#include "game/keyboard.h"
#include "game/start.h"

keytable pkey[kPlayers];

namespace game {

// Code page 437 codes; 132 is a with diaeresis, 39 the apostrophe.
const KeyPair kWormKeys[kPlayers] = {
    {'q', 'w'}, {'z', 'x'}, {'c', 'v'}, {'n', 'm'}, {'k', 'l'}, {132, '\''}, {'1', '2'}, {'8', '9'},
};

}  // namespace game

namespace {

constexpr int kSlotBytes = 2;  // character code, then the scan code, which is not used

}  // namespace

void load_pkey() {
    for (int n = 0; n < kPlayers; ++n) {
        pkey[n].l = game::kWormKeys[n].left;
        pkey[n].r = game::kWormKeys[n].right;
    }
}

bool key_handler() {
    for (auto& keys : pkey) keys.pressed = 0;

    std::uint8_t keybuf[kKeybufBytes];
    read_keybuf(keybuf);
    flush_keybuf();

    for (int slot = 0; slot < kKeybufBytes / kSlotBytes; ++slot) {
        const std::uint8_t ch = keybuf[slot * kSlotBytes];
        for (int n = 0; n < kPlayers; ++n) {
            if (pkey[n].pressed != 0) continue;
            if (ch == pkey[n].l) {
                pkey[n].pressed = 1;
                player[n].dir -= kTurnStep;
            }
            if (ch == pkey[n].r) {
                pkey[n].pressed = 1;
                player[n].dir += kTurnStep;
            }
            // Only reached while this worm has not turned: once all eight have turned on
            // earlier slots, a later Escape in the same frame is lost with the flush.
            if (ch == kEscape) {
                quit();
                return false;
            }
        }
    }
    return true;
}
