// Sound waiting to be played: a machine's audio output reads samples from the front of a
// mixer, and effects added while others still play are summed with them, so that they sound
// together instead of one after the other.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/hooks.h"

namespace tarvelix::sample_mixer {

// Sound a mixer holds at most, in samples; what would reach past it is dropped, so that an
// output that stopped reading cannot make the mixer grow without end.
constexpr std::size_t kMaxWaiting = 8 * hooks::kSampleRate;

struct Mixer {
    std::vector<std::int32_t> waiting;  // the sums, from the next sample to be played
};

// Adds count samples to the mixer, the first one summed into the next sample played.
void mix_in(Mixer* mixer, const std::int16_t* samples, int count);

// Moves the next count samples out of the mixer into out, each sum held to the 16-bit range,
// and silence (0) past what the mixer holds.
void take(Mixer* mixer, std::int16_t* out, int count);

// Moves everything from one mixer into another, summed from its front.
void mix_all_into(Mixer* from, Mixer* into);

}  // namespace tarvelix::sample_mixer

namespace sample_mixer = tarvelix::sample_mixer;
