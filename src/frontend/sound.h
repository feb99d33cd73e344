// The front end's sound: the effects of the game's moments, played through the machine's
// hooks with the picture that shows them, unless muted.
#pragma once

#include "frontend/match_events.h"
#include "frontend/sound_effects.h"

namespace frontend {

// Plays an effect with the next picture, unless muted.
void play_effect(Effect effect);

// Listens to the game's moments: a crash, the points it gave, the round's end, each kind of
// effect once a frame however many worms crashed together.
void start_sound();

// The frame's keyboard read begins, before its moments are found.
void sound_frame();

void set_muted(bool muted);
bool muted();

// Back to the start: not muted, nothing heard yet.
void reset_sound();

}  // namespace frontend
