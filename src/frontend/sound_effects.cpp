// The game's sound effects (see sound_effects.h).
#include "frontend/sound_effects.h"

#include <algorithm>
#include <cmath>

#include "platform/hooks.h"

namespace frontend {
namespace {

constexpr double kNoise = 0.0;  // a note of this pitch is noise
constexpr double kTwoPi = 6.283185307179586;
// Each note rises over its first 2 ms and falls to silence over its last 8 ms, so that no
// note starts or stops with a click.
constexpr int kRiseSamples = hooks::kSampleRate * 2 / 1000;
constexpr int kFallSamples = hooks::kSampleRate * 8 / 1000;

struct Note {
    double hertz;
    int milliseconds;
    bool dies_away;  // falls steadily from its start instead of holding its level
};

std::vector<Note> notes_of(Effect effect) {
    switch (effect) {
        case Effect::kCrash:
            return {{kNoise, 300, true}};
        case Effect::kPointsScored:
            return {{1320.0, 60, false}};
        case Effect::kRoundEnd:
            return {{660.0, 120, false}, {440.0, 220, false}};
        case Effect::kCountdown:
            return {{440.0, 90, false}};
        case Effect::kCountdownEnd:
            return {{880.0, 250, false}};
        case Effect::kWinner:
            return {{523.25, 120, false},
                    {659.25, 120, false},
                    {783.99, 120, false},
                    {1046.5, 360, false}};
    }
    return {};
}

// The level of sample i of n: 0 to 1.
double envelope(int i, int n, bool dies_away) {
    double level = dies_away ? std::exp(-5.0 * i / n) : 1.0;
    if (i < kRiseSamples) level *= static_cast<double>(i) / kRiseSamples;
    if (n - i <= kFallSamples) level *= static_cast<double>(n - 1 - i) / kFallSamples;
    return std::max(level, 0.0);
}

// Noise from a fixed seed, so that every crash sounds the same: values -1 to 1.
class Noise {
  public:
    double next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<double>(state_) / 2147483648.0 - 1.0;
    }

  private:
    std::uint32_t state_ = 0x2545F491u;
};

void add_note(const Note& note, Noise* noise, std::vector<std::int16_t>* samples) {
    const int n = hooks::kSampleRate * note.milliseconds / 1000;
    for (int i = 0; i < n; ++i) {
        const double wave = note.hertz == kNoise
                                ? noise->next()
                                : std::sin(kTwoPi * note.hertz * i / hooks::kSampleRate);
        samples->push_back(static_cast<std::int16_t>(
            std::lround(kEffectPeak * envelope(i, n, note.dies_away) * wave)));
    }
}

}  // namespace

std::vector<std::int16_t> synthesise(Effect effect) {
    std::vector<std::int16_t> samples;
    Noise noise;
    for (const Note& note : notes_of(effect)) add_note(note, &noise, &samples);
    return samples;
}

}  // namespace frontend
