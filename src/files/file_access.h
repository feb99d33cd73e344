// Whole-file access with unbuffered handle-level calls, byte for byte: the library's
// palette, font, image and compressed-screen files, and the tools' whole files.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvelix::files {

constexpr int kNoFile = -1;

// Each returns a handle, or kNoFile when the file cannot be opened that way or is not an
// ordinary file: a directory, a FIFO or a device counts as missing, and is refused
// without waiting for a FIFO's writer.
int open_for_reading(const char* name);
// Reading and writing: a file that exists but may not be written counts as missing.
int open_for_update(const char* name);
// Reading and writing, created as an ordinary file when it does not exist; an existing
// file is not shortened.
int open_or_create(const char* name);

// The file's length in bytes (0 when it cannot be told).
std::size_t length(int handle);

// Reads up to count bytes from the current position; returns how many arrived.
std::size_t read(int handle, void* buffer, std::size_t count);
// Writes count bytes at the current position; returns whether all were written.
bool write(int handle, const void* buffer, std::size_t count);

void close(int handle);

}  // namespace tarvelix::files

namespace files = tarvelix::files;
