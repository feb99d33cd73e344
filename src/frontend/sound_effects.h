// The game's sound effects, made by the program itself: each effect is a short run of notes
// (pure tones, or noise for the crash) with soft edges, as samples at the machines' rate.
#pragma once

#include <cstdint>
#include <vector>

namespace frontend {

enum class Effect {
    kCrash,         // a worm crashed: a burst of noise that dies away
    kPointsScored,  // the worms still alive won a point: a short high blip
    kRoundEnd,      // the round is over: two falling tones
    kCountdown,     // a step of the countdown before a round: a short middle tone
    kCountdownEnd,  // the countdown's end, the round starts: a longer high tone
    kWinner,        // the match is won: a rising four-note fanfare
};

// The loudest sample of any effect. Well under full scale, so that the effects of one frame
// (a crash, its points and the round's end) sound together without clipping much.
constexpr int kEffectPeak = 10000;

// The effect's samples at hooks::kSampleRate a second, the same every time.
std::vector<std::int16_t> synthesise(Effect effect);

}  // namespace frontend
