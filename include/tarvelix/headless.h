// The headless machine: the emulated PC in memory only, with a virtual clock that
// advances without sleeping. Tests, tools and benchmarks run on it. Besides the
// platform interface it offers what they need to look inside and to drive it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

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

// Back to the power-on state: text mode, video memory, keyboard buffer and clock
// cleared, default registers, log empty, mode sets allowed, no observer.
void reset();

}  // namespace headless
