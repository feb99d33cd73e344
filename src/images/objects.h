// The image table: 1000 slots, each empty or holding one image block, image files, and
// drawing a slot's image clipped at all four edges.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kObjectSlots = 1000;

// The slots: null, or an image block owned by the slot.
extern std::uint8_t* obj[kObjectSlots];

// Empties every slot without releasing its block.
void initobj();

// Gives slot n a new block of size + 4 bytes, all zero (width 0, height 0), after
// releasing the one it held. The slot stays empty when that fails, size is negative or n
// lies outside 0..999 ("GETIMAGE_empty POINTER ERROR").
void getimage_empty(int size, int n);

// Loads the image file filename into slot n. A file that cannot be opened for reading
// and writing: "LOAD_OBJ FILEERROR", the slot unchanged.
void load_obj(int n, const char* filename);

// Draws slot n's image with its top-left pixel at (x1, y1), clipped at the screen's
// edges. 0: drawn (or wholly past the right or bottom edge), 1: empty slot (or n outside
// 0..999), 2: wholly left of or above the screen.
int putimage(int x1, int y1, int n);

// How many bytes of slot n's block hold defined data: size + 4 after getimage_empty, the
// bytes read after load_obj, 0 for an empty slot, SIZE_MAX (trust the header) for a block
// a caller put into the slot itself.
std::size_t obj_bytes(int n);
