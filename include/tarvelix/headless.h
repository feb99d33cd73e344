// The headless machine: the emulated PC in memory only, with a virtual clock that advances
// without sleeping; link Tarvelix::headless. Tests, tools and benchmarks run on it. Besides
// the platform interface it offers what they need to look inside it and to drive it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tarvelix::headless {

// The screen. What the library presented, as the machine shows it.

// All 1 MiB of video memory, byte 0 first; the picture starts at byte 0 in every mode.
const std::uint8_t* video_memory();
// The 256 colour registers: 768 bytes, red, green, blue per register, 0 to 63 each.
const std::uint8_t* colour_registers();
// Writes the screen's picture as a palettised PNG; false, and why in error, when it cannot.
bool save_screenshot(const std::string& path, std::string* error = nullptr);
// The last mode number set: a VBE mode number, or 3 after text mode.
int last_mode();
// Every window position selected since the last clear_log(), in order.
const std::vector<int>& window_log();
// Empties the window log.
void clear_log();

// Driving the machine.

// While true, every VBE set-mode call fails and changes nothing.
void refuse_mode_set(bool refuse);
// The BIOS stores a key press (code page 437 character, scan code); false when it is full.
bool type(std::uint8_t character, std::uint8_t scan = 0);
// Milliseconds passed on the virtual clock since start (or since reset()).
std::uint64_t now_ms();
// How many pictures the presentation routines have completed.
std::uint64_t frames_completed();
// Called after each picture completed but a fast forward's unseen ones; empty: removed.
void on_frame_complete(std::function<void()> observer);

// A front end's machine. What the front end's hooks see and set, driven as the window would.

// Presses the key numbered key (character with modifiers, plain without) as the hooks deliver.
void press_key(int key, std::uint8_t character, std::uint8_t plain, std::uint8_t scan);
// Releases the key numbered key, which ends its repeats.
void release_key(int key);
// Called at each tick given to the front end, before its own; an empty function removes it.
void on_tick(std::function<void()> observer);
// Whether the front end holds the machine still (set_held).
bool held();
// Whether the front end holds the machine still with the picture on show kept (keep_picture).
bool picture_kept();
// Whether the front end asked for the end.
bool end_requested();
// The status text the front end asked the window to show.
const std::string& status_text();
// The folder the front end named for screenshots.
const std::string& screenshot_folder();
// A sound played, heard with picture number `frame` (frames_completed()) or a delay or hold.
struct Sound {
    std::uint64_t frame;
    std::vector<std::int16_t> samples;
    std::uint64_t ticks;  // the ticks given before it was heard (while held: the tick it came)
};
// Every sound heard since reset(), in order.
const std::vector<Sound>& sounds();
// The front end's last layer, at the picture's size: 4 RGBA bytes a pixel; empty: none.
const std::vector<std::uint8_t>& overlay_pixels();
// The width of the layer shown last, 0 for none.
int overlay_width();
// The height of the layer shown last, 0 for none.
int overlay_height();

// Resetting.

// Back to the power-on state: memory, keys and clock cleared, no log, observer or front end.
void reset();

}  // namespace tarvelix::headless
