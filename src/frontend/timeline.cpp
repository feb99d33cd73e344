// Going back in time (see timeline.h).
#include "frontend/timeline.h"

#include <algorithm>
#include <deque>
#include <map>

#include "frontend/match_events.h"
#include "game/core.h"
#include "game/save_state.h"
#include "platform/platform.h"

namespace frontend {
namespace {

using KeysByFrame = std::map<long, std::vector<std::uint8_t>>;

// A state kept at the stop before frame `frame`, with what the front end knew there.
struct KeptState {
    long frame = -1;
    std::vector<std::uint8_t> bytes;
    MomentsRecord moments;
};

struct QuickSave {
    KeptState state;
    KeysByFrame keys;  // the keys of every frame before it
};

struct Timeline {
    TimelineSettings settings;
    std::deque<KeptState> ring;  // frames rising
    KeysByFrame keys;            // frames with keys only
    QuickSave quick;
    bool replaying = false;
};

Timeline g_timeline;

bool keep_state(KeptState* kept, std::string* error) {
    kept->frame = game::next_frame();
    kept->moments = moments_record();
    return game::save_state(&kept->bytes, error);
}

// Loads a kept state with the machine fast forwarding, so that nothing shows until the stop
// wanted is reached. The recording drops the frames from the state's on.
bool load_kept(const KeptState& kept, std::string* error) {
    hooks::set_fast_forward(true);
    if (!game::load_state(kept.bytes.data(), kept.bytes.size(), error)) {
        hooks::set_fast_forward(false);
        return false;
    }
    restore_moments(kept.moments);
    if (g_timeline.settings.recording != nullptr) {
        cut_recording(g_timeline.settings.recording, kept.frame);
    }
    if (g_timeline.settings.after_load != nullptr) g_timeline.settings.after_load();
    return true;
}

// One step of the core, its wait passed on the machine's clock first.
void step() {
    if (const unsigned ms = game::wait_ms()) platform::delay(ms);
    game::advance();
}

// Plays the frames up to the stop before frame `frame` again, unseen; the end of the game
// (closing the window meanwhile) stops it short.
void replay_up_to(long frame) {
    g_timeline.replaying = true;
    while (game::core.screen != game::Screen::kEnded &&
           !(at_frame_stop() && game::next_frame() == frame)) {
        step();
    }
    g_timeline.replaying = false;
}

void drop_kept_after(long frame) {
    auto& ring = g_timeline.ring;
    while (!ring.empty() && ring.back().frame > frame) ring.pop_back();
    g_timeline.keys.erase(g_timeline.keys.upper_bound(frame - 1), g_timeline.keys.end());
}

}  // namespace

void start_timeline(const TimelineSettings& settings) {
    g_timeline = Timeline{};
    g_timeline.settings = settings;
}

bool at_frame_stop() {
    return game::core.screen == game::Screen::kTitle || game::core.screen == game::Screen::kPlay;
}

void keep_state_at_stop() {
    const long frame = game::next_frame();
    auto& ring = g_timeline.ring;
    if (frame % kStateIntervalFrames != 0 || (!ring.empty() && ring.back().frame >= frame)) return;
    KeptState kept;
    std::string error;
    // A state that cannot be saved (a library program's own images) leaves nothing to go
    // back to: rewinding just goes no further.
    if (!keep_state(&kept, &error)) return;
    ring.push_back(std::move(kept));
    // The oldest state kept is the last one at or before the frame ten seconds ago.
    while (ring.size() > 1 && ring[1].frame <= frame - kRewindFrames) ring.pop_front();
}

void keys_read(long frame, const std::vector<std::uint8_t>& keys) {
    if (keys.empty()) {
        g_timeline.keys.erase(frame);
        return;
    }
    g_timeline.keys[frame] = keys;
}

bool replaying_frames() {
    return g_timeline.replaying;
}

void type_replayed_keys(long frame, const std::vector<std::uint8_t>& in_buffer) {
    const auto found = g_timeline.keys.find(frame);
    if (found == g_timeline.keys.end()) return;
    const std::vector<std::uint8_t>& keys = found->second;
    if (in_buffer.size() > keys.size() ||
        !std::equal(in_buffer.begin(), in_buffer.end(), keys.begin()))
        return;
    for (std::size_t i = in_buffer.size(); i < keys.size(); ++i) hooks::type_key(keys[i], 0);
}

bool quick_save(std::string* error) {
    QuickSave quick;
    if (!keep_state(&quick.state, error)) return false;
    quick.keys = g_timeline.keys;
    g_timeline.quick = std::move(quick);
    return true;
}

long quick_save_frame() {
    return g_timeline.quick.state.frame;
}

bool quick_load(std::string* error) {
    const QuickSave& quick = g_timeline.quick;
    if (quick.state.frame < 0) {
        *error = "nothing saved";
        return false;
    }
    if (!load_kept(quick.state, error)) return false;
    g_timeline.keys = quick.keys;
    // The recording is written anew from the save's own keys: those of the frames before it
    // on the timeline it was saved from, which need not be the one played now.
    if (Recording* recording = g_timeline.settings.recording) {
        cut_recording(recording, 0);
        for (const auto& [frame, keys] : g_timeline.keys) record_frame(recording, frame, keys);
    }
    g_timeline.ring.clear();
    g_timeline.ring.push_back(quick.state);
    hooks::set_fast_forward(false);
    return true;
}

long earliest_rewind_frame(long from) {
    if (g_timeline.ring.empty()) return from;
    return std::max(g_timeline.ring.front().frame, from - kRewindFrames);
}

bool go_back_to(long frame, std::string* error) {
    const auto& ring = g_timeline.ring;
    const auto after =
        std::upper_bound(ring.begin(), ring.end(), frame,
                         [](long wanted, const KeptState& kept) { return wanted < kept.frame; });
    if (after == ring.begin()) {
        *error = "no state kept at or before frame " + std::to_string(frame);
        return false;
    }
    if (!load_kept(*std::prev(after), error)) return false;
    replay_up_to(frame);
    hooks::set_fast_forward(false);
    return true;
}

void go_on_from_here() {
    drop_kept_after(game::next_frame());
}

void reset_timeline() {
    g_timeline = Timeline{};
}

}  // namespace frontend
