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

namespace tarvelix::files {
namespace {

constexpr mode_t kNewFileMode = 0666;  // an ordinary file, narrowed by the umask
// The temporary file's name beside the target: short, so that it fits wherever the
// target's name does, and hidden.
constexpr const char* kTemporaryName = ".tarvelix-XXXXXX";

mode_t current_umask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

bool fail(std::string* error, const std::string& path, const std::string& problem) {
    if (error != nullptr) *error = file_problem(path, problem);
    return false;
}

std::string errno_text(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// The directory part of path, with its slash ("" for a name without one).
std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A name beside path that nothing uses yet, for keeping path's older file while a pair
// of outputs is put in place: made by mkstemp and removed again, so that link can take it.
std::string unused_name_beside(const std::string& path) {
    std::string name = directory_of(path) + kTemporaryName;
    const int handle = ::mkstemp(name.data());
    if (handle < 0) return std::string();
    ::close(handle);
    ::unlink(name.c_str());
    return name;
}

// The file a symbolic link at path leads to, so that an output through a link replaces
// that file and keeps the link; path itself otherwise, and for a link that leads nowhere
// yet.
std::string resolved_link(const std::string& path) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return path;
    std::string target = resolved;
    std::free(resolved);
    return target;
}

}  // namespace

std::string file_problem(const std::string& path, const std::string& problem) {
    return path + ": " + problem;
}

bool read_whole_file(const std::string& path, std::size_t max_bytes,
                     std::vector<std::uint8_t>* bytes, std::string* error) {
    const int handle = files::open_for_reading(path.c_str());
    if (handle == files::kNoFile) {
        // The open refuses what is not an ordinary file: say that, not what errno holds.
        struct stat info;
        if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
            return fail(error, path, "not an ordinary file");
        return fail(error, path, std::strerror(errno));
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
    abandon();
}

void PendingFile::abandon() {
    if (open_) ::close(handle_);
    open_ = false;
    ready_ = false;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

bool PendingFile::fail(const std::string& problem, std::string* error) {
    abandon();
    return files::fail(error, path_, problem);
}

bool PendingFile::open(const std::string& path, std::string* error) {
    abandon();
    path_ = path;
    target_ = resolved_link(path);
    struct stat info;
    if (::stat(target_.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        if (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode)) {
            // Written in place; a FIFO that nobody reads is refused instead of waited for.
            handle_ = ::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (handle_ < 0) {
                return fail(errno == ENXIO ? std::string("cannot write: nothing reads this FIFO")
                                           : errno_text("cannot write"),
                            error);
            }
            open_ = true;
            if (::fcntl(handle_, F_SETFL, ::fcntl(handle_, F_GETFL) & ~O_NONBLOCK) != 0)
                return fail(errno_text("cannot write"), error);
            ready_ = true;
            return true;
        }
        return fail(S_ISDIR(info.st_mode) ? "is a directory, not replaced"
                                          : "not an ordinary file, not replaced",
                    error);
    }
    std::string name = directory_of(target_) + kTemporaryName;
    handle_ = ::mkstemp(name.data());
    if (handle_ < 0) return fail(errno_text("cannot create"), error);
    open_ = true;
    temporary_ = name;
    // mkstemp makes the file private; the finished file should be an ordinary one.
    if (::fchmod(handle_, kNewFileMode & ~current_umask()) != 0)
        return fail(errno_text("cannot write"), error);
    ready_ = true;
    return true;
}

bool PendingFile::write(const void* data, std::size_t count, std::string* error) {
    if (!open_ || !ready_) return files::fail(error, path_, "nothing open to write");
    if (!files::write(handle_, data, count)) return fail(errno_text("cannot write"), error);
    return true;
}

bool PendingFile::finish(std::string* error) {
    if (!open_) return true;
    // A device or FIFO has nothing to make durable.
    const bool synced = temporary_.empty() || ::fsync(handle_) == 0;
    const int saved = errno;
    open_ = false;
    const bool closed = ::close(handle_) == 0;
    if (!synced || !closed) {
        errno = synced ? errno : saved;
        return fail(errno_text("cannot write"), error);
    }
    return true;
}

bool PendingFile::prepare(const std::string& path, const std::uint8_t* data, std::size_t count,
                          std::string* error) {
    return open(path, error) && write(data, count, error) && finish(error);
}

bool PendingFile::commit(std::string* error) {
    if (!ready_) return files::fail(error, path_, "nothing prepared to write");
    if (!finish(error)) return false;
    ready_ = false;
    if (temporary_.empty()) return true;
    if (::rename(temporary_.c_str(), target_.c_str()) != 0)
        return fail(errno_text("cannot write"), error);
    temporary_.clear();
    return true;
}

int PendingFile::release_in_place(std::string* error) {
    if (!open_ || !ready_) {
        files::fail(error, path_, "nothing prepared to write");
        return -1;
    }
    if (!temporary_.empty()) {
        if (::fsync(handle_) != 0 || ::rename(temporary_.c_str(), target_.c_str()) != 0) {
            fail(errno_text("cannot write"), error);
            return -1;
        }
        temporary_.clear();
    }
    open_ = false;
    ready_ = false;
    return handle_;
}

bool commit_together(PendingFile& first, PendingFile& second, std::string* error) {
    if (!first.finish(error) || !second.finish(error)) return false;
    // The first target's older file stays reachable under a second name until the second
    // output is in place too. A file system without hard links cannot keep it: then a
    // failure of the second leaves the first written.
    const bool replaces = !first.temporary_.empty();
    const std::string& target = first.target_;
    struct stat info;
    const bool existed = replaces && ::lstat(target.c_str(), &info) == 0;
    std::string kept = existed ? unused_name_beside(target) : std::string();
    if (!kept.empty() && ::link(target.c_str(), kept.c_str()) != 0) kept.clear();
    if (!first.commit(error)) {
        if (!kept.empty()) ::unlink(kept.c_str());
        return false;
    }
    if (!second.commit(error)) {
        if (!kept.empty()) {
            ::rename(kept.c_str(), target.c_str());
        } else if (replaces && !existed) {
            ::unlink(target.c_str());
        }
        return false;
    }
    if (!kept.empty()) ::unlink(kept.c_str());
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

}  // namespace tarvelix::files
