// Game controllers in the game: each controller takes the next worm in play that has none;
// its d-pad, left stick and shoulder buttons hold that worm's left and right keys, which the
// machine then repeats as it repeats held keys; Start pauses. A controller unplugged leaves
// its worm to the keyboard, and the next one plugged in takes it.
#pragma once

#include "platform/hooks.h"

namespace frontend {

// A stick counts as pushed past this much of its travel, and as back in the middle below
// the second value, so that it does not flicker at the edge.
constexpr int kStickPushed = 16384;
constexpr int kStickReleased = 8192;

// What a controller's event asks of the front end beyond steering.
enum class ControllerRequest { kNone, kTogglePause };

// Acts on a controller event (kinds kControllerAdded to kControllerAxis): seats, buttons
// and the stick. worms_in_play is how many worms take part (worms 0 to worms_in_play - 1).
ControllerRequest controller_event(const hooks::Event& event, int worms_in_play);

// Puts the controller with this id on the worm (-1: none), as the lobby seated it, whether or
// not it was known before; what it held is let go.
void seat_controller(int controller, int worm);

// The worm the controller with this id steers, -1 when none.
int controller_worm(int controller);

// Whether a controller steers the worm.
bool worm_taken(int worm);

// Whether a controller steers any worm (so that its Start resumes a pause).
bool any_worm_taken();

// Forgets every controller and releases what they hold.
void reset_controllers();

}  // namespace frontend
