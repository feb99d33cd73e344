// Whole files for the tools and the tests: read with a size limit, written so that they
// appear complete or not at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace files {

// Reads the whole file path into bytes. Fails, with a message naming the file and the
// problem, when it cannot be opened or read, or when it holds more than max_bytes.
bool read_whole_file(const std::string& path, std::size_t max_bytes,
                     std::vector<std::uint8_t>* bytes, std::string* error);

// Writes count bytes as the file path: first into a new temporary file beside it, which
// is then renamed over path, so that a reader never sees a half-written file and a
// failure leaves an older file of that name as it was. The new file gets the mode of an
// ordinary file (0666 narrowed by the umask).
bool write_file_atomically(const std::string& path, const std::uint8_t* data, std::size_t count,
                           std::string* error);
bool write_file_atomically(const std::string& path, const std::vector<std::uint8_t>& bytes,
                           std::string* error);

// A prepared output: the data sits in a temporary file beside path until commit renames
// it into place. Destroying it uncommitted removes the temporary file. Lets a command
// that writes two files make sure both are written before either appears.
class PendingFile {
  public:
    PendingFile() = default;
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile();

    // Writes the data into a temporary file beside path.
    bool prepare(const std::string& path, const std::uint8_t* data, std::size_t count,
                 std::string* error);
    // Renames the temporary file to path.
    bool commit(std::string* error);

  private:
    std::string path_;
    std::string temporary_;
};

// "path: problem", the form of every message of the asset tools.
std::string file_problem(const std::string& path, const std::string& problem);

}  // namespace files
