// Game controllers on the SDL machine, through SDL's game controller API: opened as they are
// plugged in (those plugged in before start too), their buttons and axes reported to the
// front end in the hooks' own terms.
#pragma once

#include <SDL.h>

#include "platform/hooks.h"

namespace tarvelix::sdl_machine {

// The hooks' name of an SDL controller button; Button::kOther for those without one.
hooks::Button hooks_button(Uint8 sdl_button);

// The hooks' name of an SDL controller axis; false for an axis the hooks do not name.
bool hooks_axis(Uint8 sdl_axis, hooks::Axis* axis);

// Starts SDL's controller support. Controllers report to the front end even while the
// window has no focus, so that Start can resume a game paused by the loss of focus.
void start_controllers();

// Acts on a controller event: opens a new controller, closes a removed one, and reports
// each to the front end. Returns false for events of other kinds.
bool handle_controller_event(const SDL_Event& event);

// Closes every open controller.
void close_controllers();

}  // namespace tarvelix::sdl_machine

namespace sdl_machine = tarvelix::sdl_machine;
