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

// The loudest sample a mixer lets out: a little below full scale, so that the sums of
// effects that meet are turned down rather than cut off.
constexpr std::int32_t kCeiling = 30000;

struct Mixer {
    std::vector<std::int32_t> waiting;  // the sums, from the next sample to be played
    // The limiter's gain: lowered at once to what keeps a loud sum under kCeiling, held there
    // for 20 ms after the last time it had to be, then brought back to 1 over about 50 ms;
    // back to 1 at once when the mixer runs dry.
    double gain = 1.0;
    int hold = 0;  // samples left before the gain may rise
};

// Adds count samples to the mixer, the first one summed into the next sample played.
void mix_in(Mixer* mixer, const std::int16_t* samples, int count);

// Moves the next count samples out of the mixer into out, each sum through the limiter (so
// never past kCeiling either way), and silence (0) past what the mixer holds.
void take(Mixer* mixer, std::int16_t* out, int count);

// Moves everything from one mixer into another, summed from its front.
void mix_all_into(Mixer* from, Mixer* into);

}  // namespace tarvelix::sample_mixer

namespace sample_mixer = tarvelix::sample_mixer;
