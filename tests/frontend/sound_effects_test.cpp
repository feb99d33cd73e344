// The synthesised effects: how long each lasts, the pitch of each of its notes, the crash as
// noise, and edges that are heard at once yet start and end without a click.
#include "frontend/sound_effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "platform/hooks.h"

namespace {

using frontend::Effect;

constexpr int kRate = hooks::kSampleRate;
// Marks a note as noise in the table. Comparing it with == is exact because the same constant is
// stored and compared, with no arithmetic in between.
constexpr double kNoise = 0.0;

struct Note {
    double hertz;
    int milliseconds;
};

struct EffectCase {
    const char* name;
    Effect effect;
    std::vector<Note> notes;
};

const EffectCase kCases[] = {
    {"crash", Effect::kCrash, {{kNoise, 300}}},
    {"points", Effect::kPointsScored, {{1320, 60}}},
    {"round_end", Effect::kRoundEnd, {{660, 120}, {440, 220}}},
    {"countdown", Effect::kCountdown, {{440, 90}}},
    {"countdown_end", Effect::kCountdownEnd, {{880, 250}}},
    {"winner", Effect::kWinner, {{523.25, 120}, {659.25, 120}, {783.99, 120}, {1046.5, 360}}},
};

// The case's name, for the test's name and messages.
void PrintTo(const EffectCase& effect_case, std::ostream* out) {
    *out << effect_case.name;
}

class SoundEffects : public ::testing::TestWithParam<EffectCase> {};

int samples_in(int milliseconds) {
    // Multiplying before dividing keeps the loss below one sample; at a rate of 44100, for
    // instance, 60 ms would give 2646.
    return kRate * milliseconds / 1000;
}

// Sign changes per second in samples [from, to).
double crossings_per_second(const std::vector<std::int16_t>& samples, int from, int to) {
    int crossings = 0;
    for (int i = from + 1; i < to; ++i) {
        // Zero counts as positive, so a run of silence adds no crossings. A tone changes sign
        // twice per period, which is why the pitch test expects 880 per second for 440 Hz.
        if ((samples[i - 1] < 0) != (samples[i] < 0)) ++crossings;
    }
    return crossings * static_cast<double>(kRate) / (to - from);
}

int peak(const std::vector<std::int16_t>& samples, int from, int to) {
    int loudest = 0;
    for (int i = from; i < to; ++i) loudest = std::max(loudest, std::abs(samples[i]));
    return loudest;
}

TEST_P(SoundEffects, LastsAsLongAsItsNotes) {
    int total = 0;
    // Rounds each note down separately, as the pitch test does when it steps to the next note;
    // rounding the summed time could give a different count.
    for (const Note& note : GetParam().notes) total += samples_in(note.milliseconds);
    EXPECT_EQ(frontend::synthesise(GetParam().effect).size(), static_cast<std::size_t>(total));
}

TEST_P(SoundEffects, EachNoteHasItsPitchOrIsNoise) {
    const auto samples = frontend::synthesise(GetParam().effect);
    int start = 0;
    for (const Note& note : GetParam().notes) {
        const int n = samples_in(note.milliseconds);
        // Has to be fatal, as the measurement below indexes the samples without a bounds check.
        ASSERT_LE(start + n, static_cast<int>(samples.size()));
        // The middle of the note, away from its soft edges.
        const double rate = crossings_per_second(samples, start + n / 4, start + n * 3 / 4);
        if (note.hertz == kNoise) {
            EXPECT_GT(rate, 5000.0) << "noise changes sign far more often than a tone";
        } else {
            // The 5% leaves room for counting whole crossings: the 90 ms note at 440 Hz is
            // measured over 45 ms, where one crossing more or less shifts the rate by about 22,
            // against an allowed 44.
            EXPECT_NEAR(rate, 2 * note.hertz, 0.05 * 2 * note.hertz) << "note at " << start;
        }
        start += n;
    }
}

TEST_P(SoundEffects, IsLoudAtOnceAndEndsInSilenceWithinItsLimits) {
    const auto samples = frontend::synthesise(GetParam().effect);
    const int size = static_cast<int>(samples.size());
    // Keeps the 5 ms window inside the samples and front() and back() off an empty vector.
    ASSERT_GT(size, samples_in(20));
    EXPECT_GT(peak(samples, 0, samples_in(5)), frontend::kEffectPeak / 4)
        << "heard within its first 5 ms";
    EXPECT_LT(std::abs(samples.front()), 200) << "no click at the start";
    EXPECT_LT(std::abs(samples.back()), 200) << "no click at the end";
    EXPECT_LE(peak(samples, 0, size), frontend::kEffectPeak);
}

TEST_P(SoundEffects, IsTheSameEveryTime) {
    // Runs for the crash as well, so its noise must not carry state over from one call to the
    // next.
    EXPECT_EQ(frontend::synthesise(GetParam().effect), frontend::synthesise(GetParam().effect));
}

INSTANTIATE_TEST_SUITE_P(All, SoundEffects, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<EffectCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
