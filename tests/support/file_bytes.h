// Whole files read and written as bytes, for tests that prepare inputs and check outputs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test_files {

// The file's bytes; empty when it cannot be read.
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace test_files
