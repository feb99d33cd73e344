// The machines' sound mixer (see sample_mixer.h).
#include "platform/pc/sample_mixer.h"

#include <algorithm>
#include <limits>

namespace tarvelix::sample_mixer {
namespace {

std::int16_t held_to_16_bits(std::int32_t sum) {
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(
        sum, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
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
    for (std::size_t i = 0; i < held; ++i) out[i] = held_to_16_bits(mixer->waiting[i]);
    std::fill(out + held, out + wanted, std::int16_t{0});
    mixer->waiting.erase(mixer->waiting.begin(),
                         mixer->waiting.begin() + static_cast<std::ptrdiff_t>(held));
}

void mix_all_into(Mixer* from, Mixer* into) {
    add(into, from->waiting.data(), from->waiting.size());
    from->waiting.clear();
}

}  // namespace tarvelix::sample_mixer
