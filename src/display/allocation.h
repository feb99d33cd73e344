// Every heap block of the library (image blocks, the flood fill's stacks, the file buffer
// of a compressed-screen load) comes through here, so that a test can make it fail.
#pragma once

#include <cstddef>

namespace tarvelix {

// When set, library_allocate returns what this returns instead of calling std::malloc;
// it must return memory from std::malloc, or nullptr to fail. Null: plain std::malloc.
extern void* (*allocation_hook)(std::size_t bytes);

// bytes from std::malloc (or the hook); nullptr when that fails.
void* library_allocate(std::size_t bytes);
// Releases a block from library_allocate; nullptr is ignored.
void library_release(void* block);

}  // namespace tarvelix
