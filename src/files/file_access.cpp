// Handle-level file access on POSIX (see file_access.h).
#include "files/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tarvelix::files {
namespace {

constexpr mode_t kNewFileMode = 0666;  // an ordinary writable file, narrowed by the umask

// Opens without blocking (an open of a FIFO would wait for a writer) and keeps the handle
// only for an ordinary file, then reads and writes it blocking as usual.
int open_ordinary(const char* name, int flags) {
    const int handle = ::open(name, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (handle < 0) return kNoFile;
    struct stat info;
    if (::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode) ||
        ::fcntl(handle, F_SETFL, ::fcntl(handle, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(handle);
        return kNoFile;
    }
    return handle;
}

}  // namespace

int open_for_reading(const char* name) {
    return open_ordinary(name, O_RDONLY);
}

int open_for_update(const char* name) {
    return open_ordinary(name, O_RDWR);
}

int open_or_create(const char* name) {
    return ::open(name, O_RDWR | O_CREAT | O_CLOEXEC, kNewFileMode);
}

std::size_t length(int handle) {
    struct stat info;
    if (::fstat(handle, &info) != 0 || info.st_size < 0) return 0;
    return static_cast<std::size_t>(info.st_size);
}

std::size_t read(int handle, void* buffer, std::size_t count) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::read(handle, bytes + done, count - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

bool write(int handle, const void* buffer, std::size_t count) {
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t put = ::write(handle, bytes + done, count - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

void close(int handle) {
    ::close(handle);
}

}  // namespace tarvelix::files
