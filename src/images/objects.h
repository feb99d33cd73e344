// The image table's bookkeeping beside the public table obj: how much of each slot's block
// holds defined data.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvelix {

// How many bytes of slot n's block hold defined data: size + 4 after getimage_empty, the
// bytes read after load_obj, 0 for an empty slot, SIZE_MAX (trust the header) for a block
// a caller put into the slot itself.
std::size_t obj_bytes(int n);

// Releases every block the table allocated and empties every slot: what a program that
// starts again leaves of the table it had.
void release_objects();

// A slot's block as the table knows it, for a save state: the block, and whether the table
// allocated it (only then is bytes the count of its defined bytes).
struct SlotContents {
    const std::uint8_t* block;
    std::size_t bytes;
    bool ours;
};
SlotContents slot_contents(int n);

// Gives slot n a block of its own holding bytes (at least the four header bytes, zeros past
// what is given), as load_obj leaves one that read those bytes. False when out of memory;
// the slot is empty then.
bool restore_slot(int n, const std::uint8_t* bytes, std::size_t count);

}  // namespace tarvelix
