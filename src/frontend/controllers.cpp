// Controllers in the game (see controllers.h). The worm's keys are read from the game's key
// table, so that a controller gives exactly what the keyboard's pair gives.
#include "frontend/controllers.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "game/steering.h"

namespace frontend {
namespace {

enum Side { kLeft = 0, kRight = 1 };

// The inputs that can hold one side, as bits: any of them held holds the key.
enum Input : unsigned { kDpad = 1, kShoulder = 2, kStick = 4 };

struct Seat {
    int controller;
    int worm;                          // -1: no worm was free
    unsigned inputs[2] = {0, 0};       // per side, the inputs held
    std::uint8_t holding[2] = {0, 0};  // per side, the character held, 0 when none
};

std::vector<Seat> g_seats;

Seat* find_seat(int controller) {
    for (Seat& seat : g_seats) {
        if (seat.controller == controller) return &seat;
    }
    return nullptr;
}

int free_worm(int worms_in_play) {
    for (int worm = 0; worm < worms_in_play && worm < kPlayers; ++worm) {
        if (!worm_taken(worm)) return worm;
    }
    return -1;
}

int holder(const Seat& seat, Side side) {
    return seat.worm * 2 + side;
}

std::uint8_t key_of(int worm, Side side) {
    return side == kLeft ? pkey[worm].l : pkey[worm].r;
}

// Holds or releases the side's key so that it is held exactly while any input holds it.
void update_side(Seat* seat, Side side) {
    const bool want = seat->worm >= 0 && seat->inputs[side] != 0;
    if (!want && seat->holding[side] != 0) {
        hooks::hold_key(holder(*seat, side), seat->holding[side], false);
        seat->holding[side] = 0;
    }
    if (want && seat->holding[side] == 0) {
        // Before the game loads its keys the table is empty: nothing to hold yet.
        const std::uint8_t key = key_of(seat->worm, side);
        if (key == 0) return;
        hooks::hold_key(holder(*seat, side), key, true);
        seat->holding[side] = key;
    }
}

void set_input(Seat* seat, Side side, Input input, bool held) {
    if (held) {
        seat->inputs[side] |= input;
    } else {
        seat->inputs[side] &= ~input;
    }
    update_side(seat, side);
}

void release(Seat* seat) {
    seat->inputs[kLeft] = seat->inputs[kRight] = 0;
    update_side(seat, kLeft);
    update_side(seat, kRight);
}

ControllerRequest on_button(Seat* seat, hooks::Button button, bool down) {
    switch (button) {
        case hooks::Button::kStart:
            return down ? ControllerRequest::kTogglePause : ControllerRequest::kNone;
        case hooks::Button::kDpadLeft:
            set_input(seat, kLeft, kDpad, down);
            break;
        case hooks::Button::kDpadRight:
            set_input(seat, kRight, kDpad, down);
            break;
        case hooks::Button::kLeftShoulder:
            set_input(seat, kLeft, kShoulder, down);
            break;
        case hooks::Button::kRightShoulder:
            set_input(seat, kRight, kShoulder, down);
            break;
        default:
            break;
    }
    return ControllerRequest::kNone;
}

void on_stick(Seat* seat, int value) {
    const bool left = (seat->inputs[kLeft] & kStick) != 0;
    const bool right = (seat->inputs[kRight] & kStick) != 0;
    const int travel = value < 0 ? -value : value;
    const int threshold = (value < 0 ? left : right) ? kStickReleased : kStickPushed;
    const bool pushed = travel >= threshold;
    set_input(seat, kLeft, kStick, pushed && value < 0);
    set_input(seat, kRight, kStick, pushed && value > 0);
}

}  // namespace

bool worm_taken(int worm) {
    return std::any_of(g_seats.begin(), g_seats.end(),
                       [worm](const Seat& seat) { return seat.worm == worm; });
}

bool any_worm_taken() {
    return std::any_of(g_seats.begin(), g_seats.end(),
                       [](const Seat& seat) { return seat.worm >= 0; });
}

ControllerRequest controller_event(const hooks::Event& event, int worms_in_play) {
    Seat* seat = find_seat(event.controller);
    switch (event.kind) {
        case hooks::EventKind::kControllerAdded:
            if (seat == nullptr) g_seats.push_back({event.controller, free_worm(worms_in_play)});
            break;
        case hooks::EventKind::kControllerRemoved:
            if (seat != nullptr) {
                release(seat);
                g_seats.erase(g_seats.begin() + (seat - g_seats.data()));
            }
            break;
        case hooks::EventKind::kControllerButton:
            if (seat != nullptr) return on_button(seat, event.button, event.down);
            break;
        case hooks::EventKind::kControllerAxis:
            if (seat != nullptr && event.axis == hooks::Axis::kLeftX) on_stick(seat, event.value);
            break;
        default:
            break;
    }
    return ControllerRequest::kNone;
}

void seat_controller(int controller, int worm) {
    Seat* seat = find_seat(controller);
    if (seat == nullptr) {
        g_seats.push_back({controller, worm});
        return;
    }
    release(seat);
    seat->worm = worm;
}

int controller_worm(int controller) {
    const Seat* seat = find_seat(controller);
    return seat != nullptr ? seat->worm : -1;
}

void reset_controllers() {
    for (Seat& seat : g_seats) release(&seat);
    g_seats.clear();
}

}  // namespace frontend
