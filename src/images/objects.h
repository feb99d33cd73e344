// The image table's bookkeeping beside the public table obj: how much of each slot's block
// holds defined data.
#pragma once

#include <cstddef>

namespace tarvelix {

// How many bytes of slot n's block hold defined data: size + 4 after getimage_empty, the
// bytes read after load_obj, 0 for an empty slot, SIZE_MAX (trust the header) for a block
// a caller put into the slot itself.
std::size_t obj_bytes(int n);

}  // namespace tarvelix
