// Replays: a key script played in the window, its keys typed at the game's keyboard reads as
// tarvelix-headless types them, the players' keys ignored.
#pragma once

#include "frontend/session.h"
#include "runner/key_script.h"

namespace frontend {

// The route of a replay of script (kept until the program ends): at the n-th read the keys
// of frame n, past what the buffer takes lost as in tarvelix-headless; the keys of frame 0
// are never typed (the game drops the title screen's keys anyway). Named "replay".
KeyRoute replay_route(const runner::KeyScript& script);

}  // namespace frontend
