// The library's one road to the heap (see allocation.h).
#include "display/allocation.h"

#include <cstdlib>

namespace tarvelix {

void* (*allocation_hook)(std::size_t bytes) = nullptr;

void* library_allocate(std::size_t bytes) {
    if (allocation_hook != nullptr) return allocation_hook(bytes);
    return std::malloc(bytes);
}

void library_release(void* block) {
    std::free(block);
}

}  // namespace tarvelix
