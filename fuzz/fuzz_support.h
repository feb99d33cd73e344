// What the fuzz harnesses share: the input as a file the loaders can open, and a display
// state set up afresh for each input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Writes the input to this process's scratch file and returns its name.
const std::string& write_input_file(const std::uint8_t* data, std::size_t size);

// The headless machine switched on afresh, Vesa cleared, and mode index set up.
void start_mode(std::uint8_t index);

}  // namespace fuzz
