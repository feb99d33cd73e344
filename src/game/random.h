// The game's own random numbers: the linear congruential generator of the C standard's
// sample implementation, so that gaps fall the same way on every machine.
#pragma once

#include <cstdint>

namespace game {

constexpr std::uint32_t kRandomSeed = 1;  // the seed at program start

// The next number, 0 to 32767.
int random_number();

// The generator's state: the value the next number is worked out from. Reading it changes
// nothing; a front end compares it between machines that run the same game.
std::uint32_t random_state();

// Starts the sequence again from seed (kRandomSeed gives the sequence of program start).
void seed_random(std::uint32_t seed);

}  // namespace game
