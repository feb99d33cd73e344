// next = next * 1103515245 + 12345 modulo 2^32; the value is bits 16 to 30 of next.
#include "game/random.h"

namespace game {
namespace {

constexpr std::uint32_t kMultiplier = 1103515245u;
constexpr std::uint32_t kIncrement = 12345u;

std::uint32_t g_next = kRandomSeed;

}  // namespace

int random_number() {
    g_next = g_next * kMultiplier + kIncrement;  // unsigned: wraps modulo 2^32
    return static_cast<int>((g_next / 65536u) % 32768u);
}

std::uint32_t random_state() {
    return g_next;
}

void seed_random(std::uint32_t seed) {
    g_next = seed;
}

}  // namespace game
