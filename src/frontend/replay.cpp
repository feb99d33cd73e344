// Replays in the window (see replay.h).
#include "frontend/replay.h"

#include "platform/hooks.h"

namespace frontend {
namespace {

// Feeds a key script to the game frame by frame: replay_route stores it here because the route's
// callbacks are plain functions, and type_frame looks up each frame, typing nothing for one
// without an entry.
runner::KeyScript g_script;

bool ignore_player(std::uint8_t, std::uint8_t) {
    return false;
}

void type_frame(long frame) {
    const auto keys = g_script.find(frame);
    if (keys == g_script.end()) return;
    for (const std::uint8_t key : keys->second) hooks::type_key(key, 0);
}

}  // namespace

KeyRoute replay_route(const runner::KeyScript& script) {
    g_script = script;
    KeyRoute route;
    route.player_key = ignore_player;
    route.frame_keys = type_frame;
    route.name = "replay";
    return route;
}

}  // namespace frontend
