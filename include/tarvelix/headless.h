// The headless machine: the emulated PC in memory only, with a virtual clock that
// advances without sleeping. Tests, tools and benchmarks run on it. Besides the
// platform interface it offers what they need to look inside and to drive it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace hooks {
struct Event;  // a front end's event, declared with the machines' hooks
}  // namespace hooks

namespace headless {

// All 1 MiB of video memory, byte 0 first.
const std::uint8_t* video_memory();
// The 256 colour registers: 768 bytes, red, green, blue per register, 0 to 63 each.
const std::uint8_t* colour_registers();

// Every window position selected since the last clear_log(), in order.
const std::vector<int>& window_log();
void clear_log();

// The last mode number set: a VBE mode number, or 3 after text mode.
int last_mode();

// While true, every VBE set-mode call fails and changes nothing.
void refuse_mode_set(bool refuse);

// The BIOS stores one key press: a code page 437 character and its scan code. Returns
// whether the buffer had room for it.
bool type(std::uint8_t character, std::uint8_t scan = 0);

// Milliseconds passed on the virtual clock since start (or since reset()).
std::uint64_t now_ms();

// How many pictures the presentation routines have completed.
std::uint64_t frames_completed();

// Called each time a presentation routine has completed a picture (after the count
// above has grown). An empty function removes the observer.
void on_frame_complete(std::function<void()> observer);

// The keyboard of a front end's machine: a press of the key numbered key, giving character
// with the modifiers in force and plain without them, with its scan code, delivered by the
// hooks' rules (plain keys, the front end's say, the machine's repeats).
void press_key(int key, std::uint8_t character, std::uint8_t plain, std::uint8_t scan);
void release_key(int key);

// Reports an event other than a key (a controller's, the Pause key, the loss of focus) to
// the front end, as the machine's own devices would. The loss of focus releases the keys.
void send_event(const hooks::Event& event);

// Called at every tick the machine gives an installed front end (after each picture, in
// delays, while held still), right before the front end's own: the way to act during a delay
// or a hold, from which the program does not return. An empty function removes it.
void on_tick(std::function<void()> observer);

// What the front end set: held still, the end asked for, the status text, the screenshot
// folder.
bool held();
bool end_requested();
const std::string& status_text();
const std::string& screenshot_folder();

// Back to the power-on state: text mode, video memory, keyboard buffer and clock
// cleared, default registers, log empty, mode sets allowed, no observer, no front end.
void reset();

}  // namespace headless
