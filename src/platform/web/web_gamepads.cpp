// The standard gamepad mapping in the hooks' terms (see web_gamepads.h).
#include "platform/web/web_gamepads.h"

#include <cmath>

namespace web_machine {
namespace {

using hooks::Axis;
using hooks::Button;

constexpr int kLeftTriggerButton = 6;
constexpr int kRightTriggerButton = 7;

// The standard mapping's buttons 0 to 16, triggers (6 and 7) aside.
constexpr Button kButtons[] = {
    Button::kA,
    Button::kB,
    Button::kX,
    Button::kY,
    Button::kLeftShoulder,
    Button::kRightShoulder,
    Button::kOther,
    Button::kOther,
    Button::kBack,
    Button::kStart,
    Button::kLeftStick,
    Button::kRightStick,
    Button::kDpadUp,
    Button::kDpadDown,
    Button::kDpadLeft,
    Button::kDpadRight,
    Button::kGuide,
};

constexpr Axis kAxes[] = {Axis::kLeftX, Axis::kLeftY, Axis::kRightX, Axis::kRightY};

}  // namespace

GamepadPart part_of_button(int index) {
    // The triggers are answered before the table is read; its entries 6 and 7 only hold their
    // places so that later buttons keep their own numbers, as 8 finds kBack.
    if (index == kLeftTriggerButton) return {true, Button::kOther, Axis::kLeftTrigger};
    if (index == kRightTriggerButton) return {true, Button::kOther, Axis::kRightTrigger};
    const int count = static_cast<int>(sizeof kButtons / sizeof kButtons[0]);
    // The table has 17 entries, so 17 is the first number past it; kLeftX is only a filler while
    // is_axis is false.
    if (index < 0 || index >= count) return {false, Button::kOther, Axis::kLeftX};
    return {false, kButtons[index], Axis::kLeftX};
}

// On false, axis is left as it was, and web_controller_axis then drops the event.
bool axis_of(int index, hooks::Axis* axis) {
    const int count = static_cast<int>(sizeof kAxes / sizeof kAxes[0]);
    if (index < 0 || index >= count) return false;
    *axis = kAxes[index];
    return true;
}

int axis_value(double value) {
    // NaN fails both comparisons below and would reach the cast to int, which is undefined for it.
    if (std::isnan(value)) return 0;
    const double scaled = std::round(value * hooks::kAxisMax);
    // The limits are applied while the value is still a double, so an infinity or a huge number
    // never reaches the cast.
    if (scaled <= hooks::kAxisMin) return hooks::kAxisMin;
    if (scaled >= hooks::kAxisMax) return hooks::kAxisMax;
    return static_cast<int>(scaled);
}

}  // namespace web_machine
