// The headless runner's two parsers: key scripts and the command line. The first byte
// chooses: even, the rest is a key script's text; odd, the rest is a command line, its
// arguments separated by zero bytes. Whatever parses is written back out in the parser's
// own syntax and must parse again to the same thing; whatever fails must say why.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "runner/key_script.h"
#include "runner/options.h"

namespace {

// Passed to the parser as the script's name, which its error messages must then begin with.
constexpr const char* kSource = "keys.txt";

// The script as lines "FRAME #C #C ...".
std::string written_script(const runner::KeyScript& script) {
    std::string text;
    for (const auto& [frame, codes] : script) {
        text += std::to_string(frame);
        // std::to_string writes the code as a number, not as a character: frame 12 with codes 27
        // and 13 becomes "12 #27 #13".
        for (const std::uint8_t code : codes) text += " #" + std::to_string(code);
        text += '\n';
    }
    return text;
}

// A refused script must give an error naming a line; an accepted one must keep its frames in range
// and survive being written out and parsed again.
void check_key_script(const std::string& text) {
    runner::KeyScript script;
    std::string error;
    if (!runner::parse_key_script(text, kSource, &script, &error)) {
        // "keys.txt:LINE: problem"
        const std::string start = std::string(kSource) + ":";
        // In "keys.txt:3: problem" start is 9 characters long and digits becomes 10, the place of
        // the second colon. If digits equals start.size() there is no line number, and npos means
        // nothing follows it; npos has to be ruled out before compare, which throws for a position
        // past the end.
        const std::size_t digits = error.find_first_not_of("0123456789", start.size());
        if (error.rfind(start, 0) != 0 || digits == start.size() || digits == std::string::npos ||
            error.compare(digits, 2, ": ") != 0) {
            fuzz::finding("key script error \"%s\" names no line", error.c_str());
        }
        return;
    }
    for (const auto& entry : script) {
        if (entry.first < 0 || entry.first > runner::kMaxFrame)
            fuzz::finding("key script frame %ld out of range", entry.first);
    }
    runner::KeyScript again;
    // The parse runs first, so again is filled before it is compared with script.
    if (!runner::parse_key_script(written_script(script), kSource, &again, &error) ||
        again != script) {
        fuzz::finding("a parsed key script written out parses differently");
    }
}

// The options as a command line that says the same.
std::vector<std::string> written_options(const runner::Options& options) {
    // The first argument stands for the program's name, as in main's argv.
    std::vector<std::string> arguments{"tarvelix-headless"};
    // The flag decides, not the text, so a game argument that is an empty string is written out
    // too.
    if (options.has_game_argument) arguments.push_back(options.game_argument);
    if (!options.keys_file.empty()) arguments.push_back("--keys=" + options.keys_file);
    // A negative count means the option was not given, so it is left out.
    if (options.frames >= 0) arguments.push_back("--frames=" + std::to_string(options.frames));
    if (!options.trace_file.empty()) arguments.push_back("--trace=" + options.trace_file);
    for (const auto& shot : options.shots)
        arguments.push_back("--shot=" + std::to_string(shot.frame) + ":" + shot.file);
    if (options.help) arguments.push_back("--help");
    return arguments;
}

bool parse(const std::vector<std::string>& arguments, runner::Options* options,
           std::string* error) {
    // The pointers refer to the strings in arguments, which outlive the call. The closing null is
    // not counted in the length passed, as with main's argv.
    std::vector<const char*> argv;
    for (const auto& argument : arguments) argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    return runner::parse_options(static_cast<int>(arguments.size()), argv.data(), options, error);
}

bool same_options(const runner::Options& a, const runner::Options& b) {
    // Equal sizes come first because the loop indexes both lists; the order of the shots counts as
    // well.
    if (a.shots.size() != b.shots.size()) return false;
    for (std::size_t i = 0; i < a.shots.size(); ++i) {
        if (a.shots[i].frame != b.shots[i].frame || a.shots[i].file != b.shots[i].file)
            return false;
    }
    return a.has_game_argument == b.has_game_argument && a.game_argument == b.game_argument &&
           a.keys_file == b.keys_file && a.frames == b.frames && a.trace_file == b.trace_file &&
           a.help == b.help;
}

void check_options(const std::string& text) {
    std::vector<std::string> arguments{"tarvelix-headless"};
    std::size_t start = 0;
    // Empty text gives no arguments at all, while a trailing zero byte gives an empty last one:
    // "a", zero, "b" splits into two arguments, and "a", zero into "a" and "".
    while (start <= text.size() && !text.empty()) {
        const std::size_t end = std::min(text.find('\0', start), text.size());
        arguments.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    runner::Options options;
    std::string error;
    if (!parse(arguments, &options, &error)) {
        if (error.empty()) fuzz::finding("a refused command line gives no reason");
        return;
    }
    // -1 is allowed, as the value that stands for no --frames.
    if (options.frames < -1 || options.frames > runner::kMaxFrame)
        fuzz::finding("--frames %ld out of range", options.frames);
    for (const auto& shot : options.shots) {
        // With --frames=10 a shot of frame 11 may be accepted, but one of frame 12 is a finding.
        // Without --frames only kMaxFrame limits it.
        if (shot.file.empty() || shot.frame < 0 || shot.frame > runner::kMaxFrame ||
            (options.frames >= 0 && shot.frame > options.frames + 1)) {
            fuzz::finding("a shot of frame %ld into \"%s\" was taken", shot.frame,
                          shot.file.c_str());
        }
    }
    // A fresh object, so that nothing from the first parse can hide an option lost in writing.
    runner::Options again;
    if (!parse(written_options(options), &again, &error) || !same_options(options, again))
        fuzz::finding("a parsed command line written out parses differently");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An empty input has no first byte to choose a parser with.
    if (size == 0) return 0;
    // Built with an explicit length, so zero bytes stay in the text and can separate arguments.
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 0) {
        check_key_script(text);
    } else {
        check_options(text);
    }
    return 0;
}
