// Game controllers of the SDL machine (see sdl_controllers.h).
#include "platform/sdl/sdl_controllers.h"

#include <map>

#include "platform/pc/key_delivery.h"
#include "platform/sdl/sdl_loaded_objects.h"

namespace tarvelix::sdl_machine {
namespace {

// Open controllers by their joystick instance id, which SDL keeps while one is plugged.
std::map<SDL_JoystickID, SDL_GameController*> g_controllers;

// The id is the key of g_controllers and also the id in button and axis events, so the front end
// can match those to the controller announced here.
void report_controller(hooks::EventKind kind, SDL_JoystickID id) {
    hooks::Event event;
    event.kind = kind;
    event.controller = id;
    key_delivery::report(event);
}

// Takes the device index that SDL gives with an added event, which is good only for opening; the
// lasting instance id is read from the opened controller. One that fails to open is not stored or
// reported, so is_open later holds back its events.
void open_controller(int device_index) {
    SDL_GameController* controller = SDL_GameControllerOpen(device_index);
    if (controller == nullptr) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    // SDL may announce a controller that was there at start twice.
    if (g_controllers.count(id) != 0) {
        // SDL counts the opens of a device, so this gives back only the second one; the controller
        // in the map stays open, and the front end hears of it once.
        SDL_GameControllerClose(controller);
        return;
    }
    g_controllers[id] = controller;
    report_controller(hooks::EventKind::kControllerAdded, id);
}

// Takes an instance id, not a device index. An id not in the map is passed over, so a removal is
// reported only for a controller whose addition was.
void close_controller(SDL_JoystickID id) {
    const auto open = g_controllers.find(id);
    if (open == g_controllers.end()) return;
    SDL_GameControllerClose(open->second);
    g_controllers.erase(open);
    report_controller(hooks::EventKind::kControllerRemoved, id);
}

bool is_open(SDL_JoystickID id) {
    return g_controllers.count(id) != 0;
}

}  // namespace

hooks::Button hooks_button(Uint8 sdl_button) {
    switch (sdl_button) {
        case SDL_CONTROLLER_BUTTON_A:
            return hooks::Button::kA;
        case SDL_CONTROLLER_BUTTON_B:
            return hooks::Button::kB;
        case SDL_CONTROLLER_BUTTON_X:
            return hooks::Button::kX;
        case SDL_CONTROLLER_BUTTON_Y:
            return hooks::Button::kY;
        case SDL_CONTROLLER_BUTTON_BACK:
            return hooks::Button::kBack;
        case SDL_CONTROLLER_BUTTON_GUIDE:
            return hooks::Button::kGuide;
        case SDL_CONTROLLER_BUTTON_START:
            return hooks::Button::kStart;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK:
            return hooks::Button::kLeftStick;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
            return hooks::Button::kRightStick;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return hooks::Button::kLeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return hooks::Button::kRightShoulder;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return hooks::Button::kDpadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return hooks::Button::kDpadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return hooks::Button::kDpadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return hooks::Button::kDpadRight;
        // Such a button is still reported, as kOther, whereas an axis without a name is dropped.
        default:
            return hooks::Button::kOther;
    }
}

// Leaves *axis untouched when it returns false.
bool hooks_axis(Uint8 sdl_axis, hooks::Axis* axis) {
    switch (sdl_axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            *axis = hooks::Axis::kLeftX;
            return true;
        case SDL_CONTROLLER_AXIS_LEFTY:
            *axis = hooks::Axis::kLeftY;
            return true;
        case SDL_CONTROLLER_AXIS_RIGHTX:
            *axis = hooks::Axis::kRightX;
            return true;
        case SDL_CONTROLLER_AXIS_RIGHTY:
            *axis = hooks::Axis::kRightY;
            return true;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            *axis = hooks::Axis::kLeftTrigger;
            return true;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            *axis = hooks::Axis::kRightTrigger;
            return true;
        default:
            return false;
    }
}

// Controllers already plugged in need no search here: SDL queues an added event for each, and
// handle_controller_event opens them.
void start_controllers() {
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // SDL loads the device library (udev) for the controllers and unloads it at its end.
    const std::set<std::string> loaded_before = loaded_objects();
    // Must stand between the two looks at the loaded objects, since their difference is what gets
    // kept.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    keep_loaded_since(loaded_before);
}

// True means that the event was a controller's, even if nothing was reported for it, as with one
// that is not open.
bool handle_controller_event(const SDL_Event& event) {
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED:
            // Here `which` is a device index; in the other controller events it is an instance id.
            open_controller(event.cdevice.which);
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            close_controller(event.cdevice.which);
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            if (!is_open(event.cbutton.which)) return true;
            hooks::Event button;
            button.kind = hooks::EventKind::kControllerButton;
            button.controller = event.cbutton.which;
            button.button = hooks_button(event.cbutton.button);
            button.down = event.type == SDL_CONTROLLERBUTTONDOWN;
            key_delivery::report(button);
            return true;
        }
        case SDL_CONTROLLERAXISMOTION: {
            hooks::Event motion;
            // hooks_axis writes straight into the event, which is therefore made before the check
            // and discarded if the check fails.
            if (!is_open(event.caxis.which) || !hooks_axis(event.caxis.axis, &motion.axis)) {
                return true;
            }
            motion.kind = hooks::EventKind::kControllerAxis;
            motion.controller = event.caxis.which;
            // SDL's raw value, with no dead zone applied: -32768 to 32767 for a stick, 0 to 32767
            // for a trigger.
            motion.value = event.caxis.value;
            key_delivery::report(motion);
            return true;
        }
        default:
            return false;
    }
}

// Reports no removals, unlike close_controller. It has to run before SDL_Quit, as shut_down does
// it; the emptied map makes a second call do nothing.
void close_controllers() {
    for (const auto& open : g_controllers) SDL_GameControllerClose(open.second);
    g_controllers.clear();
}

}  // namespace tarvelix::sdl_machine
