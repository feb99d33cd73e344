// Writing recordings (see recording.h), straight to the file with one write per frame, so
// that nothing but the last frame is lost when the program is killed.
#include "frontend/recording.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "files/whole_files.h"
#include "runner/key_script.h"

namespace frontend {
namespace {

constexpr std::uint8_t kEscapeCode = 27;

// Letters and digits only: anything else stays out of the comment, which is one line.
bool fits_in_comment(const char* argument) {
    // An empty argument does not fit, so opening_comment writes ARG for it; only a null pointer
    // leaves the argument out.
    if (argument[0] == '\0') return false;
    for (const char* c = argument; *c != '\0'; ++c) {
        const bool letter_or_digit =
            (*c >= '0' && *c <= '9') || (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z');
        if (!letter_or_digit) return false;
    }
    return true;
}

std::string opening_comment(const char* game_argument) {
    std::string argument;
    if (game_argument != nullptr) argument = fits_in_comment(game_argument) ? game_argument : "ARG";
    const std::string spaced = argument.empty() ? std::string() : argument + " ";
    return "# Keys recorded by tarvelix, by the game's keyboard reads. Replay:\n"
           "# tarvelix-headless " +
           spaced + "--keys FILE, or tarvelix " + spaced + "--replay FILE\n";
}

// Sends the whole text, however many writes that takes. The first failure sets failed, which turns
// every later call into a no-op, and size grows only once all the text is out.
void write_all(Recording* recording, const std::string& text) {
    if (recording->failed || recording->handle < 0) return;
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t put = ::write(recording->handle, text.data() + done, text.size() - done);
        // A signal that interrupts the write before any byte went out is no failure: the same rest
        // is tried again.
        if (put < 0 && errno == EINTR) continue;
        // A write that returns 0 sets no errno, so it is reported as a full disk instead of by a
        // stale code.
        if (put <= 0) {
            recording->failed = true;
            recording->error = recording->path + ": the recording could not be written: " +
                               std::strerror(put < 0 ? errno : ENOSPC);
            return;
        }
        done += static_cast<std::size_t>(put);
    }
    recording->size += static_cast<long long>(text.size());
}

void fail_with_errno(Recording* recording) {
    recording->failed = true;
    recording->error =
        recording->path + ": the recording could not be written: " + std::strerror(errno);
}

}  // namespace

std::string key_script_line(long frame, const std::vector<std::uint8_t>& keys) {
    std::string line = std::to_string(frame);
    for (const std::uint8_t key : keys) line += " " + runner::key_token(key);
    return line + "\n";
}

bool open_recording(const std::string& path, const char* game_argument, Recording* recording,
                    std::string* error) {
    *recording = Recording{};
    recording->path = path;
    // The opening comment goes into a new file that then replaces any older one, so that an
    // older recording is kept when not even that can be written (a full disk).
    files::PendingFile file;
    const std::string comment = opening_comment(game_argument);
    std::string problem;
    // The steps run in this order and stop at the first that fails. The handle then stays
    // negative, which makes record_frame, cut_recording and finish_recording do nothing.
    if (!file.open(path, &problem) || !file.write(comment.data(), comment.size(), &problem) ||
        (recording->handle = file.release_in_place(&problem)) < 0) {
        *error = "cannot write the recording: " + problem;
        return false;
    }
    // Counting the comment puts the first frame's offset behind it, so no cut can remove the
    // comment.
    recording->size = static_cast<long long>(comment.size());
    return true;
}

void record_frame(Recording* recording, long frame, const std::vector<std::uint8_t>& keys) {
    if (keys.empty() || recording->failed || recording->handle < 0) return;
    // Taken before write_all moves size on: this is the offset a later cut truncates to.
    const long long start = recording->size;
    write_all(recording, key_script_line(frame, keys));
    recording->last_frame = frame;
    recording->last_had_escape = false;
    for (const std::uint8_t key : keys) {
        if (key == kEscapeCode) recording->last_had_escape = true;
    }
    recording->lines.push_back({frame, start, recording->last_had_escape});
}

void cut_recording(Recording* recording, long frame) {
    if (recording->failed || recording->handle < 0) return;
    auto& lines = recording->lines;
    // Frames rise through the list, so everything from the first match on goes. With lines for
    // frames 3, 7 and 9, a cut at 5 truncates at the start of 7 and leaves 3 as the last frame.
    const auto first_cut =
        std::find_if(lines.begin(), lines.end(),
                     [frame](const RecordedLine& line) { return line.frame >= frame; });
    if (first_cut == lines.end()) return;
    const long long size = first_cut->start;
    // Truncating does not move the write position. Without the seek the next line would land past
    // the new end and leave a gap of zero bytes before it.
    if (::ftruncate(recording->handle, static_cast<off_t>(size)) != 0 ||
        ::lseek(recording->handle, static_cast<off_t>(size), SEEK_SET) < 0) {
        return fail_with_errno(recording);
    }
    recording->size = size;
    lines.erase(first_cut, lines.end());
    recording->last_frame = lines.empty() ? 0 : lines.back().frame;
    recording->last_had_escape = !lines.empty() && lines.back().had_escape;
}

// Without an open recording this succeeds at once, so it can be called whether or not one was
// started, and again after it has closed the file.
bool finish_recording(Recording* recording, long last_frame, std::string* error) {
    if (recording->handle < 0) return true;
    // A game that ended before its first keyboard read has last_frame 0 and gets no Escape line.
    if (last_frame > 0 && !(recording->last_frame == last_frame && recording->last_had_escape)) {
        record_frame(recording, last_frame, {kEscapeCode});
    }
    // The file is closed even after a failed write, but the earlier error is kept, as it names the
    // first cause.
    if (::close(recording->handle) != 0 && !recording->failed) fail_with_errno(recording);
    recording->handle = -1;
    if (recording->failed) *error = recording->error;
    return !recording->failed;
}

}  // namespace frontend
