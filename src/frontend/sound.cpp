// The front end's sound (see sound.h).
#include "frontend/sound.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/hooks.h"

namespace frontend {
namespace {

bool g_muted = false;
// The effects played since the frame's keyboard read began: each kind once a frame, however
// many worms crashed together.
std::vector<Effect> g_played;
// The worms' points added up at the last crash heard.
int g_points_heard = 0;

// Each effect is made once, when first played.
const std::vector<std::int16_t>& samples_of(Effect effect) {
    static std::map<Effect, std::vector<std::int16_t>> made;
    auto found = made.find(effect);
    if (found == made.end()) found = made.emplace(effect, synthesise(effect)).first;
    return found->second;
}

void play_once_a_frame(Effect effect) {
    if (std::find(g_played.begin(), g_played.end(), effect) != g_played.end()) return;
    g_played.push_back(effect);
    play_effect(effect);
}

int points_now() {
    int total = 0;
    for (const player_type& worm : player) total += worm.points;
    return total;
}

// A crash is heard, and the points it gave the worms still alive; the round's end after them.
void on_moment(const Moment& moment) {
    if (moment.kind == MomentKind::kCrash) {
        play_once_a_frame(Effect::kCrash);
        const int points = points_now();
        if (points > g_points_heard) play_once_a_frame(Effect::kPointsScored);
        g_points_heard = points;
    } else if (moment.kind == MomentKind::kRoundEnds) {
        play_once_a_frame(Effect::kRoundEnd);
    }
}

}  // namespace

void play_effect(Effect effect) {
    if (g_muted) return;
    const auto& samples = samples_of(effect);
    hooks::play_sound(samples.data(), static_cast<int>(samples.size()));
}

void start_sound() {
    g_points_heard = points_now();
    listen_to_moments(on_moment);
}

void sound_frame() {
    g_played.clear();
}

void set_muted(bool muted) {
    g_muted = muted;
}

bool muted() {
    return g_muted;
}

void reset_sound() {
    g_muted = false;
    g_played.clear();
    g_points_heard = 0;
}

}  // namespace frontend
