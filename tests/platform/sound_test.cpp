// The machines' sound: the mixer that sums effects playing together, and the headless
// machine's record of what was heard with which picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/hooks.h"
#include "platform/pc/sample_mixer.h"
#include "platform/platform.h"
#include "tarvelix/headless.h"

namespace {

using Samples = std::vector<std::int16_t>;

Samples take(sample_mixer::Mixer* mixer, int count) {
    // The filler 12345 is no expected sample, so zeros in the result must have been written by the
    // mixer.
    Samples out(static_cast<std::size_t>(count), 12345);
    sample_mixer::take(mixer, out.data(), count);
    return out;
}

TEST(SampleMixer, SumsOverlappingSoundsFromTheNextSamplePlayed) {
    sample_mixer::Mixer mixer;
    const Samples first = {100, 200, 300, 400};
    const Samples second = {10, 20};
    sample_mixer::mix_in(&mixer, first.data(), 4);
    EXPECT_EQ(take(&mixer, 1), Samples({100}));
    // Added after one sample has played: it starts with the second.
    sample_mixer::mix_in(&mixer, second.data(), 2);
    // One sample has gone, so the second sound meets 200 and 300: 200 + 10 = 210, 300 + 20 = 320,
    // then 400 alone.
    EXPECT_EQ(take(&mixer, 5), Samples({210, 320, 400, 0, 0})) << "silence past the end";
    EXPECT_EQ(take(&mixer, 2), Samples({0, 0}));
}

// Eight crashes' noise meeting passes full scale many times over: the limiter turns the sum
// down instead of cutting its peaks flat, and quiet sound after it comes back unchanged.
TEST(SampleMixer, TurnsDownSumsPastItsCeilingWithoutCuttingThemFlat) {
    sample_mixer::Mixer mixer;
    constexpr int kCount = 2205;  // 100 ms
    Samples tone(kCount);
    for (int i = 0; i < kCount; ++i)
        tone[i] = static_cast<std::int16_t>(std::lround(20000 * std::sin(i * 0.2)));
    for (int worm = 0; worm < 8; ++worm) sample_mixer::mix_in(&mixer, tone.data(), kCount);
    const Samples out = take(&mixer, kCount);
    int at_ceiling = 0;
    for (int i = 0; i < kCount; ++i) {
        ASSERT_LE(std::abs(out[i]), sample_mixer::kCeiling) << "sample " << i;
        if (std::abs(out[i]) == sample_mixer::kCeiling) ++at_ceiling;
        // Turned down, the sum keeps its shape: its sign follows the tone's.
        if (std::abs(tone[i]) > 2000) {
            ASSERT_EQ(out[i] > 0, tone[i] > 0) << "sample " << i;
        }
    }
    // Cut flat, a third of the samples would sit at the ceiling.
    EXPECT_LT(at_ceiling, kCount / 20);
    // Half a second of silence later a quiet sound passes as it is.
    take(&mixer, hooks::kSampleRate / 2);
    const Samples quiet = {1000, -1000, 500};
    sample_mixer::mix_in(&mixer, quiet.data(), 3);
    EXPECT_EQ(take(&mixer, 3), quiet);
}

TEST(SampleMixer, MovesAQueueIntoWhatPlays) {
    sample_mixer::Mixer queued;
    sample_mixer::Mixer playing;
    const Samples a = {1, 2, 3};
    const Samples b = {10, 10};
    sample_mixer::mix_in(&playing, a.data(), 3);
    sample_mixer::mix_in(&queued, b.data(), 2);
    sample_mixer::mix_all_into(&queued, &playing);
    // The queue must end up empty, or its sounds would be added again at the next move.
    EXPECT_TRUE(queued.waiting.empty());
    EXPECT_EQ(take(&playing, 4), Samples({11, 12, 3, 0}));
}

TEST(SampleMixer, DropsWhatReachesPastItsLimit) {
    sample_mixer::Mixer mixer;
    const Samples endless(sample_mixer::kMaxWaiting + 100, 1);
    sample_mixer::mix_in(&mixer, endless.data(), static_cast<int>(endless.size()));
    // A sound that is too long is cut at the limit, not refused as a whole.
    EXPECT_EQ(mixer.waiting.size(), sample_mixer::kMaxWaiting);
}

TEST(HeadlessSound, IsHeardWithTheNextPictureOrDelay) {
    tarvelix::headless::reset();
    const Samples beep = {1, 2, 3};
    const Samples blip = {7};
    platform::frame_complete();
    hooks::play_sound(beep.data(), 3);
    hooks::play_sound(blip.data(), 1);
    EXPECT_TRUE(tarvelix::headless::sounds().empty()) << "nothing is heard before the picture";
    platform::frame_complete();
    hooks::play_sound(blip.data(), 1);
    platform::delay(10);
    hooks::play_sound(blip.data(), 0);
    platform::frame_complete();
    const auto& heard = tarvelix::headless::sounds();
    ASSERT_EQ(heard.size(), 3u) << "an empty sound is not kept";
    EXPECT_EQ(heard[0].frame, 2u);
    EXPECT_EQ(heard[0].samples, beep);
    EXPECT_EQ(heard[1].frame, 2u);
    EXPECT_EQ(heard[2].frame, 2u) << "heard at the delay after picture 2";
    tarvelix::headless::reset();
    EXPECT_TRUE(tarvelix::headless::sounds().empty());
}

}  // namespace
