// The browser's game controllers (the Gamepad API's standard mapping) as the hooks' neutral
// buttons and axes. Pure, so it can be checked natively.
#pragma once

#include "platform/hooks.h"

namespace web_machine {

// What a button of the standard mapping is: a button of the hooks, or a trigger, which the
// hooks see as an axis.
struct GamepadPart {
    bool is_axis;
    hooks::Button button;  // when not is_axis
    hooks::Axis axis;      // when is_axis
};

// The part that standard button number index is (kOther for numbers past the mapping's).
GamepadPart part_of_button(int index);

// Whether standard axis number index is one the hooks know (the two sticks), and which.
bool axis_of(int index, hooks::Axis* axis);

// A Gamepad API value (-1 to 1 for a stick, 0 to 1 for a trigger) on the hooks' scale,
// kAxisMin to kAxisMax, held within it whatever the browser gives.
int axis_value(double value);

}  // namespace web_machine
