// The BIOS keyboard buffer as the game uses it: its 16 two-byte slots are read whole and
// emptied directly in the BIOS data area, never through a keyboard service.
#pragma once

#include <cstdint>

constexpr int kKeybufBytes = 32;  // 16 slots: character code (code page 437), scan code

namespace game {

// Called by read_keybuf right before it looks at the buffer; null in the game itself. A
// front end that drives the game by script types its keys and records the frame here.
extern void (*key_read_observer)();

}  // namespace game

// Copies the 32 slot bytes at offset 0x1E of the BIOS data area into keybuf, slot 0 first,
// whatever the head and tail offsets say.
void read_keybuf(std::uint8_t* keybuf);

// Writes 0 to the 32 slot bytes, then the 32-bit value 0x1E at offset 0x1C: the tail names
// the first slot again. The head offset is not written.
void flush_keybuf();
