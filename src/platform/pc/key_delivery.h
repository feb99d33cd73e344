// The machines' shared way from a key press to the BIOS keyboard buffer once a front end is
// installed (see hooks.h): plain characters for the keys the front end names, each held
// plain key's own repeats counted in pictures, the front end's say over every key, and the
// hold on storing between the front end's look at the buffer and the end of the frame.
// Without a front end every key is stored as it comes.
#pragma once

#include <cstdint>

#include "platform/hooks.h"

namespace tarvelix::key_delivery {

// The machine's number for a key that is not held (a key read from a terminal, which
// reports no releases): delivered once, never repeated.
constexpr int kUntrackedKey = -1;

// One key press of a machine's keyboard.
struct Press {
    int key;                 // the machine's number of the physical key, or kUntrackedKey
    std::uint8_t character;  // the character the BIOS stores with the modifiers in force
    std::uint8_t plain;      // the key's character without modifiers, 0 when it has none
    std::uint8_t scan;       // the PC scan code (set 1)
    bool repeat;             // a repeat made by the desktop for a held key
};

// Whether a front end is installed.
bool installed();

// Hands an event to the front end; true when it lets a key go on (always, without one).
bool report(const hooks::Event& event);

// Calls the front end's tick, if any.
void tick();

// A key press (or a desktop repeat) of the keyboard, delivered by the rules above.
void key_down(const Press& press);

// The key with the machine's number key was released; its repeats end.
void key_up(int key);

// Every key of the keyboard counts as released (the window lost the keyboard focus, and
// with it the releases to come). Keys held through hooks::hold_key stay held.
void release_keyboard();

// A picture is complete: the keys held back since take_input_now are stored, then the
// repeats due at this picture are delivered.
void picture_complete();

// A delay begins: the keys held back since take_input_now are stored.
void delay_begins();

// From now until picture_complete or delay_begins, keys the front end lets go on are held
// back instead of stored.
void hold_back_keys();

// Back to the state before any front end: nothing installed, no plain keys, no repeats,
// nothing held.
void reset();

}  // namespace tarvelix::key_delivery

namespace key_delivery = tarvelix::key_delivery;
