// Bounded whole-file reads and atomic writes (see whole_files.h).
#include "files/whole_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/file_access.h"

namespace files {
namespace {

constexpr mode_t kNewFileMode = 0666;  // an ordinary file, narrowed by the umask

mode_t current_umask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

bool fail(std::string* error, const std::string& path, const std::string& problem) {
    if (error != nullptr) *error = file_problem(path, problem);
    return false;
}

}  // namespace

std::string file_problem(const std::string& path, const std::string& problem) {
    return path + ": " + problem;
}

bool read_whole_file(const std::string& path, std::size_t max_bytes,
                     std::vector<std::uint8_t>* bytes, std::string* error) {
    const int handle = files::open_for_reading(path.c_str());
    if (handle == files::kNoFile) return fail(error, path, std::strerror(errno));
    struct stat info;
    if (::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode)) {
        files::close(handle);
        return fail(error, path, "not an ordinary file");
    }
    const std::size_t size = files::length(handle);
    if (size > max_bytes) {
        files::close(handle);
        return fail(error, path,
                    "too large (" + std::to_string(size) + " bytes; at most " +
                        std::to_string(max_bytes) + " expected)");
    }
    std::vector<std::uint8_t> data(size);
    const std::size_t got = files::read(handle, data.data(), size);
    files::close(handle);
    if (got != size) return fail(error, path, "could not be read whole");
    *bytes = std::move(data);
    return true;
}

PendingFile::~PendingFile() {
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

bool PendingFile::prepare(const std::string& path, const std::uint8_t* data, std::size_t count,
                          std::string* error) {
    std::string name = path + ".XXXXXX";
    const int handle = ::mkstemp(name.data());
    if (handle < 0) return fail(error, path, std::string("cannot create: ") + std::strerror(errno));
    temporary_ = name;
    path_ = path;
    // mkstemp makes the file private; the finished file should be an ordinary one.
    const bool written = ::fchmod(handle, kNewFileMode & ~current_umask()) == 0 &&
                         files::write(handle, data, count) && ::fsync(handle) == 0;
    const int saved = errno;
    const bool closed = ::close(handle) == 0;
    if (!written || !closed) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
        return fail(error, path,
                    std::string("cannot write: ") + std::strerror(written ? errno : saved));
    }
    return true;
}

bool PendingFile::commit(std::string* error) {
    if (temporary_.empty()) return fail(error, path_, "nothing prepared to write");
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
        return fail(error, path_, std::string("cannot write: ") + std::strerror(errno));
    }
    temporary_.clear();
    return true;
}

bool write_file_atomically(const std::string& path, const std::uint8_t* data, std::size_t count,
                           std::string* error) {
    PendingFile file;
    return file.prepare(path, data, count, error) && file.commit(error);
}

bool write_file_atomically(const std::string& path, const std::vector<std::uint8_t>& bytes,
                           std::string* error) {
    return write_file_atomically(path, bytes.data(), bytes.size(), error);
}

}  // namespace files
