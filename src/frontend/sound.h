// The front end's sound: the effects of the game's moments, played through the machine's
// hooks with the picture that shows them, unless muted.
#pragma once

#include <vector>

#include "frontend/game_moments.h"
#include "frontend/sound_effects.h"

namespace frontend {

// Plays an effect with the next picture, unless muted.
void play_effect(Effect effect);

// Plays the effects of a frame's moments: each kind of effect once, however many worms
// crashed together.
void play_moments(const std::vector<Moment>& moments);

// Looks at the game's worms after a frame and plays what happened since the last look.
void sound_frame();

void set_muted(bool muted);
bool muted();

// Back to the start: not muted, no look at the worms yet.
void reset_sound();

}  // namespace frontend
