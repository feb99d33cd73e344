// The machines' sound mixer (see sample_mixer.h).
#include "platform/pc/sample_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tarvelix::sample_mixer {
namespace {

// The part of the way back to full gain the limiter goes at each sample: about 50 ms to
// come most of the way back, long enough not to be heard as a flutter.
constexpr double kRelease = 1.0 / (0.05 * hooks::kSampleRate);
// How long the gain stays down after it last had to fall: longer than a cycle of the lowest
// tone, so that the peaks after the first one of a loud sum are not cut again each time.
constexpr int kHoldSamples = hooks::kSampleRate / 50;

// A sum through the limiter: its gain falls at once to what keeps the sample at kCeiling
// (so a loud meeting of sounds is turned down, never cut flat), and rises again slowly.
std::int16_t limited(Mixer* mixer, std::int32_t sum) {
    const double magnitude = std::abs(static_cast<double>(sum));
    if (magnitude * mixer->gain > kCeiling) {
        mixer->gain = kCeiling / magnitude;
        mixer->hold = kHoldSamples;
    }
    const double out =
        std::clamp(std::round(sum * mixer->gain), -double{kCeiling}, double{kCeiling});
    if (mixer->hold > 0) {
        --mixer->hold;
    } else {
        mixer->gain += (1.0 - mixer->gain) * kRelease;
    }
    return static_cast<std::int16_t>(out);
}

template <typename Sample>
void add(Mixer* mixer, const Sample* samples, std::size_t count) {
    count = std::min(count, kMaxWaiting);
    if (mixer->waiting.size() < count) mixer->waiting.resize(count, 0);
    for (std::size_t i = 0; i < count; ++i) mixer->waiting[i] += samples[i];
}

}  // namespace

void mix_in(Mixer* mixer, const std::int16_t* samples, int count) {
    if (count > 0) add(mixer, samples, static_cast<std::size_t>(count));
}

void take(Mixer* mixer, std::int16_t* out, int count) {
    if (count <= 0) return;
    const std::size_t wanted = static_cast<std::size_t>(count);
    const std::size_t held = std::min(wanted, mixer->waiting.size());
    for (std::size_t i = 0; i < held; ++i) out[i] = limited(mixer, mixer->waiting[i]);
    std::fill(out + held, out + wanted, std::int16_t{0});
    if (held < wanted) {
        // Run dry: what comes next starts from silence, with nothing to turn down.
        mixer->gain = 1.0;
        mixer->hold = 0;
    }
    mixer->waiting.erase(mixer->waiting.begin(),
                         mixer->waiting.begin() + static_cast<std::ptrdiff_t>(held));
}

void mix_all_into(Mixer* from, Mixer* into) {
    add(into, from->waiting.data(), from->waiting.size());
    from->waiting.clear();
}

}  // namespace tarvelix::sample_mixer
