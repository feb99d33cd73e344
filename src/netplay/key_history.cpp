// The merged key history and its key script (see key_history.h).
#include "netplay/key_history.h"

#include "files/whole_files.h"
#include "netplay/lockstep.h"

namespace netplay {
namespace {

// A key as the key script writes it: a printable character as itself, else #C.
std::string token(std::uint8_t code) {
    // Space and control codes take the numeric form because a space separates tokens, and # takes
    // it because it marks that form. So 65 gives A, 13 gives #13 and # itself gives #35.
    if (code > 0x20 && code < 0x7F && code != '#') return std::string(1, static_cast<char>(code));
    return "#" + std::to_string(code);
}

}  // namespace

void add_to_history(long frame, const FrameRecord& record, KeyHistory* history) {
    // The game ends in that frame by an Escape typed alone: its keys would turn nothing.
    if (record.end) {
        history->end_frame = frame;
        return;
    }
    std::vector<std::uint8_t> keys;
    merged_keys(record, &keys);
    // A frame without keys takes no room, which is why each entry carries its own frame number.
    if (keys.empty()) return;
    // The 5 is the entry's header: four bytes of frame number and one of key count. An entry goes
    // in whole or not at all, so the bytes always parse.
    if (history->bytes.size() + 5 + keys.size() > kMaxHistoryBytes) {
        history->complete = false;
        return;
    }
    // Low byte first, as history_script reads it back: frame 300 is stored as 44, 1, 0, 0.
    for (int i = 0; i < 4; ++i)
        history->bytes.push_back(static_cast<std::uint8_t>(frame >> (8 * i)));
    history->bytes.push_back(static_cast<std::uint8_t>(keys.size()));
    history->bytes.insert(history->bytes.end(), keys.begin(), keys.end());
}

std::string history_script(const KeyHistory& history, const std::string& comment) {
    std::string text;
    std::size_t start = 0;
    // An empty comment writes nothing, while one ending in a newline gets a last bare "# " line,
    // since start then equals the size and the loop runs once more.
    while (start <= comment.size() && !comment.empty()) {
        std::size_t end = comment.find('\n', start);
        if (end == std::string::npos) end = comment.size();
        text += "# " + comment.substr(start, end - start) + "\n";
        start = end + 1;
    }
    if (!history.complete) text += "# incomplete: the game outgrew the history kept\n";
    const std::vector<std::uint8_t>& bytes = history.bytes;
    std::size_t at = 0;
    // Entries vary in length, so at steps over the five header bytes and then over each key to
    // reach the next one.
    while (at + 5 <= bytes.size()) {
        std::uint32_t frame = 0;
        for (int i = 0; i < 4; ++i) frame |= std::uint32_t{bytes[at + i]} << (8 * i);
        const std::size_t count = bytes[at + 4];
        at += 5;
        text += std::to_string(frame);
        for (std::size_t i = 0; i < count && at < bytes.size(); ++i)
            text += " " + token(bytes[at++]);
        text += "\n";
    }
    // Frame 0 is a valid end, so only a negative number means that no Escape was recorded.
    if (history.end_frame >= 0) text += std::to_string(history.end_frame) + " esc\n";
    return text;
}

bool write_history(const KeyHistory& history, const std::string& comment, const std::string& path,
                   std::string* error) {
    // The whole script is built in memory first and handed over in one call. The error text is set
    // only on failure.
    const std::string text = history_script(history, comment);
    std::string problem;
    if (!files::write_file_atomically(path, reinterpret_cast<const std::uint8_t*>(text.data()),
                                      text.size(), &problem)) {
        *error = "cannot write the key script: " + problem;
        return false;
    }
    return true;
}

}  // namespace netplay
