// Whole files for the tools and the tests: read with a size limit, written so that they
// appear complete or not at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvelix::files {

// Reads the whole file path into bytes. Fails, with a message naming the file and the
// problem, when it cannot be opened or read, when it is not an ordinary file (a
// directory, a FIFO, a device: refused without waiting for a FIFO's writer), or when it
// holds more than max_bytes.
bool read_whole_file(const std::string& path, std::size_t max_bytes,
                     std::vector<std::uint8_t>* bytes, std::string* error);

// Writes count bytes as the file path: first into a new temporary file beside it, which
// is then renamed over path, so that a reader never sees a half-written file and a
// failure leaves an older file of that name as it was. The new file gets the mode of an
// ordinary file (0666 narrowed by the umask). See PendingFile for what may stand at path.
bool write_file_atomically(const std::string& path, const std::uint8_t* data, std::size_t count,
                           std::string* error);
bool write_file_atomically(const std::string& path, const std::vector<std::uint8_t>& bytes,
                           std::string* error);

// An output being written. Where path names no file or an ordinary one, the data goes
// into a new temporary file beside it (a short hidden name, so that any legal name can
// be written), which commit renames into place (through a symbolic link: over the file
// it leads to, the link kept); destroying it uncommitted removes the
// temporary file, leaving path as it was. An existing character device or FIFO at path
// (a terminal, /dev/null, a pipe) is written in place, as asked; a FIFO without a reader
// is refused rather than waited for. Anything else at path (a directory, a socket, a
// block device) is refused: never replaced.
class PendingFile {
  public:
    PendingFile() = default;
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile();

    // Starts the output at path.
    bool open(const std::string& path, std::string* error);
    // Appends count bytes.
    bool write(const void* data, std::size_t count, std::string* error);
    // open, write and finish in one.
    bool prepare(const std::string& path, const std::uint8_t* data, std::size_t count,
                 std::string* error);
    // Makes the written bytes durable and closes the file; commit does it when not done.
    bool finish(std::string* error);
    // Puts the file in place (nothing more for an output written in place).
    bool commit(std::string* error);
    // Gives the output up: the temporary file is removed, path stays as it was.
    void abandon();
    // Puts what is written so far in place and hands the open file over to the caller, who
    // goes on writing it where it now stands and closes it: for an output that grows while
    // the program runs and must keep what it holds if the program is killed (a recording).
    // Returns the handle, or -1 with a message (path then stays as it was).
    int release_in_place(std::string* error);

    const std::string& path() const { return path_; }

  private:
    friend bool commit_together(PendingFile& first, PendingFile& second, std::string* error);
    bool fail(const std::string& problem, std::string* error);

    std::string path_;       // as the caller named it, for messages
    std::string target_;     // the file put in place: path_, or where its link leads
    std::string temporary_;  // empty for an output written in place
    int handle_ = -1;
    bool open_ = false;   // handle_ is open
    bool ready_ = false;  // opened and nothing failed since: commit may put it in place
};

// Commits both outputs or neither: when the second cannot be put in place, the first
// target gets back what it held before (or is removed again if it did not exist).
bool commit_together(PendingFile& first, PendingFile& second, std::string* error);

// "path: problem", the form of every message of the asset tools.
std::string file_problem(const std::string& path, const std::string& problem);

}  // namespace tarvelix::files

namespace files = tarvelix::files;
