/*
 * Copies whole files to and from strings through binary streams, so no newline translation alters
 * them; the vector form of writing converts to a string first.
 */
#include "support/file_bytes.h"

#include <fstream>
#include <sstream>

namespace test_files {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    write_file(path, std::string(bytes.begin(), bytes.end()));
}

}  // namespace test_files
