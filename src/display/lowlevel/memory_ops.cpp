// Fill and copy in 4-byte groups (see memory_ops.h).
#include "display/lowlevel/memory_ops.h"

#include <cstring>

namespace tarvelix {

void fillmem(std::uint8_t* destination, std::uint32_t count, std::uint8_t value) {
    // Storing the value four at a time and then one at a time leaves exactly what a plain
    // byte fill leaves.
    std::memset(destination, value, count);
}

namespace {

// A forward copy into an area that starts inside the source repeats bytes it has just
// written; that is what 4-byte groups read and written in ascending order leave.
// Kept out of line: the case is rare, and inlined into a caller that copies rows into a
// block, GCC's range analysis reports stores past the block on paths the caller rules out.
__attribute__((noinline)) void copy_forward_overlapping(std::uint32_t count,
                                                        const std::uint8_t* source,
                                                        std::uint8_t* destination) {
    std::uint32_t offset = 0;
    for (; offset + 4 <= count; offset += 4) {
        std::uint32_t group;
        std::memcpy(&group, source + offset, 4);
        std::memcpy(destination + offset, &group, 4);
    }
    for (; offset < count; ++offset) destination[offset] = source[offset];
}

}  // namespace

void copymem(std::uint32_t count, const std::uint8_t* source, std::uint8_t* destination) {
    if (destination > source && destination < source + count) {
        copy_forward_overlapping(count, source, destination);
        return;
    }
    // Without that overlap, an ascending copy gives what a block move gives.
    std::memmove(destination, source, count);
}

}  // namespace tarvelix
