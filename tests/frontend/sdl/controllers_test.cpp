// Game controllers in the real game on the SDL machine: SDL's virtual joysticks, one plugged
// in before the game and two during it, seated on the worms in play in that order; their
// d-pads, shoulder buttons and sticks steer those worms on the keys' schedule, and one
// unplugged gives up its worm. The game runs in a child process, which it ends.
#include "frontend/controllers.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "frontend/session.h"
#include "game/keyboard.h"
#include "game/start.h"
#include "game/worm.h"
#include "platform/hooks.h"

namespace {

constexpr float kTurn = 0.125f;

struct VirtualPad {
    int index = -1;
    SDL_Joystick* joystick = nullptr;
    SDL_JoystickID id = -1;
};

VirtualPad g_before, g_first, g_second;
float g_headings[kPlayers];
void (*g_front_end_read)() = nullptr;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "failed at frame %ld: %s\n", frontend::frames_read(), what);
    std::fflush(stderr);
    std::_Exit(1);
}

void expect(bool condition, const char* what) {
    if (!condition) fail(what);
}

VirtualPad plug_pad() {
    VirtualPad pad;
    pad.index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                          SDL_CONTROLLER_BUTTON_MAX, 0);
    if (pad.index < 0) fail(SDL_GetError());
    pad.joystick = SDL_JoystickOpen(pad.index);
    if (pad.joystick == nullptr) fail(SDL_GetError());
    pad.id = SDL_JoystickInstanceID(pad.joystick);
    return pad;
}

void set_button(const VirtualPad& pad, SDL_GameControllerButton button, bool down) {
    SDL_JoystickSetVirtualButton(pad.joystick, button, down ? 1 : 0);
}

void remember_headings() {
    for (int n = 0; n < kPlayers; ++n) g_headings[n] = player[n].dir;
}

// Turns of a worm since the headings were remembered, left negative.
int turns_of(int worm) {
    return static_cast<int>((player[worm].dir - g_headings[worm]) / kTurn);
}

// The test's script, at the game's keyboard reads, after the front end's own work.
void scripted_read() {
    g_front_end_read();
    switch (frontend::frames_read()) {
        case 10:
            g_first = plug_pad();
            break;
        case 11:
            g_second = plug_pad();
            break;
        case 20:
            expect(frontend::controller_worm(g_before.id) == 0, "the pad plugged before: worm 1");
            expect(frontend::controller_worm(g_first.id) == 1, "the first pad plugged: worm 2");
            expect(frontend::controller_worm(g_second.id) == 2, "the second pad plugged: worm 3");
            remember_headings();
            set_button(g_first, SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
            set_button(g_second, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
            break;
        case 45:
            // Pressed at 20, repeated 11 pictures later and every 4 from then on.
            expect(turns_of(1) <= -5 && turns_of(1) >= -7, "worm 2 held left on its d-pad");
            expect(turns_of(2) >= 5 && turns_of(2) <= 7, "worm 3 held right on its shoulder");
            expect(turns_of(0) == 0 && turns_of(3) == 0, "the other worms kept their headings");
            set_button(g_first, SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
            set_button(g_second, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false);
            break;
        case 47:
            remember_headings();
            SDL_JoystickSetVirtualAxis(g_second.joystick, SDL_CONTROLLER_AXIS_LEFTX, -32768);
            break;
        case 60:
            expect(turns_of(1) == 0, "worm 2 stopped turning when let go");
            expect(turns_of(2) <= -2, "worm 3 turned left on its stick");
            SDL_JoystickSetVirtualAxis(g_second.joystick, SDL_CONTROLLER_AXIS_LEFTX, 0);
            SDL_JoystickDetachVirtual(g_first.index);
            break;
        case 65:
            expect(frontend::controller_worm(g_first.id) == -1, "the unplugged pad left its worm");
            expect(frontend::controller_worm(g_second.id) == 2, "the other pad kept its worm");
            std::fprintf(stderr, "controllers steered\n");
            hooks::request_end();
            break;
        default:
            break;
    }
}

// Four worms, so that the round goes on whatever the steered ones run into.
[[noreturn]] void play_with_pads() {
    // SDL's joysticks first, for the pad plugged in before the game starts.
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) fail(SDL_GetError());
    g_before = plug_pad();
    frontend::SessionSettings settings;
    settings.repeat_delay_frames = 11;
    settings.repeat_period_frames = 4;
    frontend::start_session(settings);
    g_front_end_read = game::key_read_observer;
    game::key_read_observer = scripted_read;
    const char* argv[] = {"tarvelix", "14"};
    game_main(2, argv);
}

TEST(SdlControllers, PluggedBeforeAndDuringTheGameTheySteerTheirWorms) {
    EXPECT_EXIT(play_with_pads(), ::testing::ExitedWithCode(0), "controllers steered");
}

}  // namespace
