// The parts of the emulated PC that every machine shares: 1 MiB of video memory behind
// one 64 KB window, the 256 colour registers, the BIOS data area with the BIOS's rule
// for storing key presses, and the display mode in force. The machines add what differs
// between them: whether a mode can be shown, the clock, and where the picture goes.
#pragma once

#include <cstdint>

namespace tarvelix::pc {

// The picture size of a mode number, or 0 x 0 for a number the machines do not offer.
struct ModeSize {
    int width;
    int height;
};
ModeSize mode_size(std::uint16_t mode);

// Power-on state: text mode, video memory and BIOS data area zero, the keyboard buffer
// empty with head and tail on the first slot, the default colour registers.
void reset();

// Sets a graphics mode the way the BIOS does: video memory cleared, the window at
// position 0, the default 256-colour palette in the registers. False for a mode number
// that mode_size does not know; nothing changes then.
bool set_graphics_mode(std::uint16_t mode);
void set_text_mode();

// The mode number last set (a VBE number, or 3 in text mode).
int current_mode();
bool in_graphics_mode();

void select_window(std::uint16_t position);
std::uint16_t window_position();
std::uint8_t* window();

// All of video memory, byte 0 first.
std::uint8_t* video_memory();

void write_colour_registers(int first, int count, const std::uint8_t* rgb);
void read_colour_registers(std::uint8_t* rgb);
// The 768 bytes of the registers, red, green, blue per register, 0 to 63 each.
const std::uint8_t* colour_registers();

std::uint8_t* bios_data_area();

// Called by the machines as each picture is completed: the registers are kept as they are
// now, for what the picture showed (shown_colour_registers).
void picture_completed();
std::uint8_t* shown_colour_registers();

// The BIOS keyboard handler: stores one key press (character code, scan code) in the
// slot named by the tail and advances the tail by one slot, from the last slot back to
// the first, unless the advanced tail would equal the head (the buffer is full, the key
// is lost). Returns whether the key was stored.
bool store_key(std::uint8_t character, std::uint8_t scan);

// The BIOS buffer holding Escape (character 27, scan code 1) in its first slot, alone: the
// tail on the second slot. How a machine asks the program to end through its own Escape,
// whatever the program flushed before.
void put_escape_alone();

}  // namespace tarvelix::pc

namespace pc = tarvelix::pc;
