// The front end's sound (see sound.h).
#include "frontend/sound.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "platform/hooks.h"

namespace frontend {
namespace {

bool g_muted = false;
WormsSeen g_last_look;

// Each effect is made once, when first played.
const std::vector<std::int16_t>& samples_of(Effect effect) {
    static std::map<Effect, std::vector<std::int16_t>> made;
    auto found = made.find(effect);
    if (found == made.end()) found = made.emplace(effect, synthesise(effect)).first;
    return found->second;
}

Effect effect_of(MomentKind kind) {
    switch (kind) {
        case MomentKind::kCrash:
            return Effect::kCrash;
        case MomentKind::kPointsScored:
            return Effect::kPointsScored;
        case MomentKind::kRoundEnd:
            return Effect::kRoundEnd;
    }
    return Effect::kCrash;
}

}  // namespace

void play_effect(Effect effect) {
    if (g_muted) return;
    const auto& samples = samples_of(effect);
    hooks::play_sound(samples.data(), static_cast<int>(samples.size()));
}

void play_moments(const std::vector<Moment>& moments) {
    std::vector<Effect> played;
    for (const Moment& moment : moments) {
        const Effect effect = effect_of(moment.kind);
        if (std::find(played.begin(), played.end(), effect) != played.end()) continue;
        played.push_back(effect);
        play_effect(effect);
    }
}

void sound_frame() {
    const WormsSeen now = look_at_worms();
    play_moments(moments_between(g_last_look, now));
    g_last_look = now;
}

void set_muted(bool muted) {
    g_muted = muted;
}

bool muted() {
    return g_muted;
}

void reset_sound() {
    g_muted = false;
    g_last_look = WormsSeen{};
}

}  // namespace frontend
