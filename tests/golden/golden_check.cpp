// golden-check: plays the golden suite's cases with tarvelix-headless and compares what
// they write with the committed golden files, or draws the README's pictures and compares
// them with docs/pictures. With --update it writes the golden files anew instead and says
// what changed.
//
//   golden-check case --golden DIR --program HEADLESS --data DIR --out DIR
//                [--name CASE]... [--update]
//   golden-check pictures --draw SCRIPT --build DIR --expected DIR --out DIR
//   golden-check states --golden DIR --program HEADLESS --data DIR --out DIR [--name CASE]...
//
// states plays each case once saving its state at frames round its events (the title
// screen, the first frame, each death and round end, the middle and the last frame), then
// plays on from each state and compares the rest of the trace, the report and the pictures
// from that frame on with the golden files.
//
// Exit status: 0 when everything matches (or was updated), 1 when something differs or a
// run fails, 2 on a mistake in the command line or cases.txt.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "file_comparison.h"
#include "golden_cases.h"
#include "support/file_bytes.h"

namespace {

namespace fs = std::filesystem;

// Runs another program as a child process, collects its files in a scratch folder under --out and
// holds them against the golden ones. The three commands share run_program, which starts the
// child, and compare_output, which returns an empty string for a match and the text to print
// otherwise. A difference is printed where it is found and the loops go on, so one run reports as
// many of them as it can. Scratch folders are deleted after a success and kept after a difference,
// because the messages point into them. For states the order is fixed: the case is played, played
// again to save its states, and then continued from each of them.
constexpr int kStatusMatch = 0;
constexpr int kStatusDiffers = 1;
constexpr int kStatusMistake = 2;
constexpr const char* kCasesFile = "cases.txt";
constexpr const char* kReportFile = "report.txt";
// Holds the child's standard error. When a case is played, any text in it counts as a failure,
// even with exit status 0.
constexpr const char* kErrorsFile = "errors.txt";
constexpr const char* kRunFolder = "run";

using test_files::read_file;

// The command line in parsed form, shared by the three commands. Which values must be present
// depends on the command, so each one asks has_values before it uses values.at, which throws on a
// missing key.
struct Options {
    std::string command;
    std::map<std::string, std::string> values;  // by option name, without the dashes
    // The cases picked with --name; when empty, every case is played.
    std::vector<std::string> names;
    bool update = false;
};

// Returns false when there is no command, when a word does not start with two dashes or when an
// option lacks its value; main then prints the usage. Names are stored as given, so "--out x"
// becomes the key "out" with the absolute path of x, and a repeated option keeps its last value.
bool parse_options(int argc, char** argv, Options* options) {
    if (argc < 2) return false;
    options->command = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--update") {
            options->update = true;
            continue;
        }
        // The bound on i matters because the value is fetched with ++i: "--out" as the last word
        // must fail here, before argv is read past its arguments.
        if (option.rfind("--", 0) != 0 || i + 1 >= argc) return false;
        const std::string value = argv[++i];
        if (option == "--name") {
            options->names.push_back(value);
        } else {
            // Every other value is a path; the programs run elsewhere, so it is made whole.
            options->values[option.substr(2)] = fs::absolute(value).lexically_normal().string();
        }
    }
    return true;
}

// Stops at the first missing name and prints it; the callers turn false into kStatusMistake.
bool has_values(const Options& options, const std::vector<std::string>& names) {
    for (const auto& name : names) {
        if (options.values.count(name) == 0) {
            std::fprintf(stderr, "golden-check %s: --%s is missing\n", options.command.c_str(),
                         name.c_str());
            return false;
        }
    }
    return true;
}

// Runs program with arguments in directory cwd, its standard output and error going to the
// files out and err (which may be the same file). Returns its exit status, or -1 with a message in
// error when it could not be run or was ended by a signal.
int run_program(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& cwd, const std::string& out, const std::string& err,
                std::string* error) {
    // From here two processes run the same code. The child leaves only through execv or _exit,
    // never by returning, since it would otherwise carry on with the caller's work.
    const pid_t child = fork();
    if (child < 0) {
        *error = std::string("fork failed: ") + std::strerror(errno);
        return -1;
    }
    if (child == 0) {
        // The files are opened before chdir, so a relative path would still be taken from the
        // parent's directory.
        const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // When both streams go to one file they share a descriptor and so one write position; two
        // separate opens would let them overwrite each other.
        const int err_fd =
            err == out ? out_fd : open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // _exit skips the flushing of stdio buffers inherited from the parent, whose pending text
        // would otherwise be printed twice. 126 tells the parent that the setup failed, 127 that
        // execv did.
        if (out_fd < 0 || err_fd < 0 || chdir(cwd.c_str()) != 0) _exit(126);
        dup2(out_fd, STDOUT_FILENO);
        dup2(err_fd, STDERR_FILENO);
        // execv wants the program itself as the first entry and a null pointer as the last. The
        // pointers stay valid because the strings live in the child's copy of memory until execv
        // replaces it.
        std::vector<char*> argv = {const_cast<char*>(program.c_str())};
        for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // execv does not search PATH, so program has to be a path. It returns only on failure,
        // which makes the next line the error case.
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) < 0) {
        *error = std::string("waitpid failed: ") + std::strerror(errno);
        return -1;
    }
    // This test comes before WEXITSTATUS, whose value has a meaning only for a child that exited
    // by itself.
    if (WIFSIGNALED(status)) {
        *error = program + " was ended by signal " + std::to_string(WTERMSIG(status));
        return -1;
    }
    const int code = WEXITSTATUS(status);
    // These two numbers are reserved for the child's setup above, so a program that exits with 126
    // or 127 itself is also reported as not run.
    if (code == 126 || code == 127) {
        *error = "could not run " + program + " in " + cwd + " (exit status " +
                 std::to_string(code) + ")";
        return -1;
    }
    return code;
}

// An empty folder for a comparison's files; what an earlier run left there goes first.
bool fresh_folder(const std::string& path) {
    // Everything below path is deleted, so a caller must pass a folder that belongs to this tool.
    // Errors go into the error_code instead of being thrown.
    std::error_code error;
    fs::remove_all(path, error);
    fs::create_directories(path, error);
    if (error)
        std::fprintf(stderr, "golden-check: cannot make %s: %s\n", path.c_str(),
                     error.message().c_str());
    return !error;
}

// Decides by name alone whether a file is compared as pixels or as text. The ending is
// case-sensitive, and a file called just ".png" is no picture.
bool is_picture(const std::string& file) {
    return file.size() > 4 && file.compare(file.size() - 4, 4, ".png") == 0;
}

// Compares one output with its golden file; on a difference returns what differs (and,
// for a picture, writes the pictures to look at into out_dir).
std::string compare_output(const std::string& actual, const std::string& expected,
                           const std::string& out_dir, const std::string& file) {
    // A missing golden file counts as a difference, so a new output cannot pass unnoticed.
    if (!fs::exists(expected)) return "no golden file " + expected;
    if (!is_picture(file)) {
        const std::string found = golden::text_difference(read_file(actual), read_file(expected));
        if (found.empty()) return "";
        return found + "\n  compare: diff " + expected + " " + actual;
    }
    std::string found;
    // The stem names the pictures written on a difference: frame-0042.png gives frame-0042, and
    // from that frame-0042-difference.png.
    const std::string stem = file.substr(0, file.size() - 4);
    if (golden::compare_picture_files(actual, expected, out_dir, stem, &found)) return "";
    return found;
}

// What updating the golden file with the output would change: empty when nothing.
std::string change_of(const std::string& actual, const std::string& expected,
                      const std::string& file) {
    // Any text returned here makes update_case copy the file, so a golden file that is missing or
    // cannot be read is replaced as well.
    if (!fs::exists(expected)) return "new";
    if (!is_picture(file)) return golden::text_difference(read_file(actual), read_file(expected));
    png_pictures::Picture now;
    png_pictures::Picture before;
    std::string error;
    if (!png_pictures::read_png(expected, &before, &error)) return "replaces " + error;
    if (!png_pictures::read_png(actual, &now, &error)) return error;
    // The fresh output goes in as actual and the golden file as expected, matching the explanation
    // check_cases prints before an update.
    return golden::picture_difference(now, before);
}

// The golden files in a case's folder that the case no longer writes.
std::vector<std::string> stale_files(const golden::GoldenCase& golden_case,
                                     const std::string& folder) {
    std::vector<std::string> stale;
    std::error_code error;
    // A case without a folder yet has nothing stale; the first update creates it.
    if (!fs::is_directory(folder, error)) return stale;
    const std::vector<std::string> outputs = golden::output_files(golden_case);
    const std::set<std::string> known(outputs.begin(), outputs.end());
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string file = entry.path().filename().string();
        // The key script is an input kept beside the outputs. Without this exception an update
        // would delete it, because output_files does not list it.
        if (file != golden::kKeyScriptFile && known.count(file) == 0) stale.push_back(file);
    }
    return stale;
}

// Plays one case into out_dir/run. Returns false, with the reason printed, when the run
// failed.
bool play_case(const golden::GoldenCase& golden_case, const Options& options,
               const std::string& folder, const std::string& out_dir) {
    const std::string run_dir = out_dir + "/" + kRunFolder;
    // The order matters: out_dir is emptied first and run_dir made inside it. The other way round,
    // emptying out_dir would delete run_dir again.
    if (!fresh_folder(out_dir) || !fresh_folder(run_dir)) return false;
    const std::string keys = folder + "/" + golden::kKeyScriptFile;
    // The key script is optional; an empty path tells runner_arguments to leave it out.
    const auto arguments =
        golden::runner_arguments(golden_case, fs::exists(keys) ? keys : "", run_dir);
    std::string error;
    const std::string errors = run_dir + "/" + kErrorsFile;
    // The child works in the data folder, and its standard output becomes report.txt directly, so
    // the report needs no step of its own.
    const int status =
        run_program(options.values.at("program"), arguments, options.values.at("data"),
                    run_dir + "/" + kReportFile, errors, &error);
    if (status != 0 || !read_file(errors).empty()) {
        std::printf("%s: the run failed%s%s (exit status %d):\n%s\n", golden_case.name.c_str(),
                    error.empty() ? "" : ": ", error.c_str(), status, read_file(errors).c_str());
        return false;
    }
    // The file is empty at this point, and removing it leaves only the case's outputs in the
    // folder.
    fs::remove(errors);
    return true;
}

// Compares one case's outputs with its golden files; prints what differs.
bool check_case(const golden::GoldenCase& golden_case, const std::string& folder,
                const std::string& out_dir) {
    const std::string run_dir = out_dir + "/" + kRunFolder;
    bool same = true;
    // The loop goes on after a difference, so one run names each file that changed.
    for (const auto& file : golden::output_files(golden_case)) {
        const std::string found =
            compare_output(run_dir + "/" + file, folder + "/" + file, out_dir, file);
        if (found.empty()) continue;
        std::printf("%s: %s differs from its golden file: %s\n", golden_case.name.c_str(),
                    file.c_str(), found.c_str());
        same = false;
    }
    // Leftover golden files fail the case too; otherwise a picture dropped from cases.txt would
    // stay behind without being compared.
    for (const auto& file : stale_files(golden_case, folder)) {
        std::printf("%s: %s/%s is no file this case writes\n", golden_case.name.c_str(),
                    folder.c_str(), file.c_str());
        same = false;
    }
    if (same) {
        std::printf("%s: all %zu files match\n", golden_case.name.c_str(),
                    golden::output_files(golden_case).size());
    } else {
        std::printf(
            "%s: what the run wrote is in %s; if the change is meant, run "
            "scripts/update-golden %s\n",
            golden_case.name.c_str(), run_dir.c_str(), golden_case.name.c_str());
    }
    return same;
}

// Copies one case's outputs over its golden files where they differ; prints the changes.
bool update_case(const golden::GoldenCase& golden_case, const std::string& folder,
                 const std::string& out_dir) {
    const std::string run_dir = out_dir + "/" + kRunFolder;
    std::error_code error;
    // The error is not looked at here, because without the folder the copy below fails and reports
    // it.
    fs::create_directories(folder, error);
    int changes = 0;
    for (const auto& file : golden::output_files(golden_case)) {
        const std::string golden_file = folder + "/" + file;
        // The change has to be worked out before the copy, which overwrites the old golden file.
        const std::string change = change_of(run_dir + "/" + file, golden_file, file);
        // A PNG with other bytes but the same picture counts as unchanged and is not rewritten,
        // which keeps such files out of the commit.
        if (change.empty()) continue;
        ++changes;
        std::printf("%s: %s: %s\n", golden_case.name.c_str(), file.c_str(), change.c_str());
        fs::copy_file(run_dir + "/" + file, golden_file, fs::copy_options::overwrite_existing,
                      error);
        if (error) {
            std::fprintf(stderr, "golden-check: cannot write %s: %s\n", golden_file.c_str(),
                         error.message().c_str());
            return false;
        }
    }
    // The same list that makes check_case fail is deleted here, so a check after an update finds
    // nothing stale.
    for (const auto& file : stale_files(golden_case, folder)) {
        ++changes;
        std::printf("%s: %s: removed\n", golden_case.name.c_str(), file.c_str());
        fs::remove(folder + "/" + file, error);
    }
    if (changes == 0) std::printf("%s: unchanged\n", golden_case.name.c_str());
    return true;
}

int check_cases(const Options& options) {
    if (!has_values(options, {"golden", "program", "data", "out"})) return kStatusMistake;
    const std::string golden_dir = options.values.at("golden");
    const std::string cases_file = golden_dir + "/" + kCasesFile;
    std::vector<golden::GoldenCase> cases;
    std::string error;
    if (!fs::exists(cases_file)) {
        std::fprintf(stderr, "golden-check: %s is missing\n", cases_file.c_str());
        return kStatusMistake;
    }
    if (!golden::parse_cases(read_file(cases_file), cases_file, &cases, &error)) {
        std::fprintf(stderr, "golden-check: %s\n", error.c_str());
        return kStatusMistake;
    }
    // All names are checked before the first case is played, so a mistyped one ends the command at
    // once and does not pass as a run with nothing to do.
    for (const auto& name : options.names) {
        bool known = false;
        for (const auto& c : cases) known = known || c.name == name;
        if (!known) {
            std::fprintf(stderr, "golden-check: no case '%s' in %s\n", name.c_str(),
                         cases_file.c_str());
            return kStatusMistake;
        }
    }
    const std::set<std::string> wanted(options.names.begin(), options.names.end());
    if (options.update) {
        std::printf(
            "In what changed, 'expected' is the golden file as it was, 'actual' what "
            "the run wrote.\n");
    }
    int status = kStatusMatch;
    for (const auto& golden_case : cases) {
        if (!wanted.empty() && wanted.count(golden_case.name) == 0) continue;
        const std::string folder = golden_dir + "/" + golden_case.name;
        const std::string out_dir = options.values.at("out") + "/" + golden_case.name;
        // The && chain compares or updates only after a successful run; a failed run never reaches
        // the golden files.
        const bool done = play_case(golden_case, options, folder, out_dir) &&
                          (options.update ? update_case(golden_case, folder, out_dir)
                                          : check_case(golden_case, folder, out_dir));
        if (!done) {
            // The status is only ever raised, so a later match cannot hide an earlier failure, and
            // the remaining cases are still played.
            status = kStatusDiffers;
            continue;
        }
        // Reached only on success; after a failure the folder stays for a look at the files.
        fs::remove_all(out_dir);
    }
    return status;
}

// The number of worms alive in each frame of a golden trace, from frame 1 on.
std::map<long, int> alive_by_frame(const std::string& trace) {
    std::map<long, int> alive;
    // at stands on the newline before the next row. Starting at the first newline skips the
    // header, and a trace without rows gives an empty map.
    std::size_t at = trace.find('\n');
    while (at != std::string::npos && at + 1 < trace.size()) {
        const std::size_t end = trace.find('\n', at + 1);
        // When the last row has no newline, end is npos and substr takes the rest of the text; at
        // then becomes npos and ends the loop.
        const std::string row = trace.substr(at + 1, end - at - 1);
        at = end;
        std::vector<std::string> fields;
        std::size_t from = 0;
        // Only fields followed by a comma are collected, so the text after the last comma is left
        // out.
        for (std::size_t comma; (comma = row.find(',', from)) != std::string::npos;
             from = comma + 1) {
            fields.push_back(row.substr(from, comma - from));
        }
        // Counted from 0, so this is the tenth column. Shorter rows are skipped.
        constexpr std::size_t kAliveField = 9;
        if (fields.size() <= kAliveField) continue;
        // A frame can have several rows, and their values add up from the 0 a new map entry starts
        // with: rows "5,..." holding 1, 1 and 0 give alive[5] = 2.
        alive[std::stol(fields[0])] += std::stoi(fields[kAliveField]);
    }
    return alive;
}

// Frames to save a state at: the title screen, the first, middle and last frames, and round
// each death the frame before, its own and the one after, and the two after a round's end.
std::vector<long> state_frames(const std::map<long, int>& alive) {
    // The set sorts the frames and drops duplicates, which are common when a death also ends a
    // round.
    std::set<long> frames = {0, 1};
    if (alive.empty()) return {frames.begin(), frames.end()};
    const long last = alive.rbegin()->first;
    frames.insert({last / 2, last});
    // Starting from 0 keeps the first frame from looking like a death. A count that rises, as when
    // a new round begins, is no death either.
    int before = 0;
    for (const auto& [frame, count] : alive) {
        if (count < before) frames.insert({frame - 1, frame, frame + 1});
        // Fewer than two worms alive marks the end of a round. With counts 2, 2, 1, 2 in frames 1
        // to 4, frame 3 is both a death and a round end and adds 2, 3, 4 and 5.
        if (count < 2) frames.insert({frame + 1, frame + 2});
        before = count;
    }
    std::vector<long> chosen;
    for (const long frame : frames) {
        // Drops what the neighbours added outside the trace: in the example above frame 5 lies
        // past the last one, which leaves 0, 1, 2, 3 and 4.
        if (frame >= 0 && frame <= last) chosen.push_back(frame);
    }
    return chosen;
}

// The pictures presented before frame N's keys are read: the title screen, one a frame, and
// a score screen and an empty board after each round ended before frame N.
long pictures_before(long frame, const std::map<long, int>& alive) {
    // For frame 10 with a round ended in frame 6 this gives 1 + 10 + 2 = 13. A round that ends in
    // frame 10 itself is not counted, since its extra pictures come later.
    long pictures = 1 + frame;
    for (const auto& [round_frame, count] : alive) {
        // This uses the same test for a round's end as state_frames, so the two must change
        // together.
        if (round_frame < frame && count < 2) pictures += 2;
    }
    return pictures;
}

// Drops the report's first line, which a run continued from a state is not expected to print. A
// report of one line without a newline gives an empty text.
std::string report_after_start(const std::string& report) {
    const std::size_t first_line = report.find('\n');
    return first_line == std::string::npos ? "" : report.substr(first_line + 1);
}

bool write_text(const std::string& path, const std::string& text) {
    FILE* file = std::fopen(path.c_str(), "wb");
    const bool written =
        file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose stands before written in the chain so that the file is closed even after a short
    // write. Its result counts as well, because buffered text may fail only when it is flushed.
    return file != nullptr && std::fclose(file) == 0 && written;
}

// The trace rows of frame N on, with the header.
std::string trace_from(const std::string& trace, long frame) {
    // For an empty trace npos + 1 wraps round to 0, so the header is empty and the loop does not
    // start.
    std::string rows = trace.substr(0, trace.find('\n') + 1);
    for (std::size_t at = rows.size(); at < trace.size();) {
        const std::size_t end = trace.find('\n', at);
        const std::string row = trace.substr(at, end - at + 1);
        // stol reads the digits up to the first comma, so a row "12,..." counts as frame 12. Rows
        // are copied with their newline and keep the trace's exact text.
        if (std::stol(row) >= frame) rows += row;
        at = end == std::string::npos ? trace.size() : end + 1;
    }
    return rows;
}

// Plays a case on from the state of `frame` and compares what follows with its golden files.
bool check_from_state(const golden::GoldenCase& golden_case, const Options& options,
                      const std::string& folder, const std::string& out_dir, long frame,
                      const std::map<long, int>& alive) {
    // Each state gets a folder of its own beside the state files, so clearing it leaves the other
    // states' results alone.
    const std::string run_dir = out_dir + "/from-" + std::to_string(frame);
    if (!fresh_folder(run_dir)) return false;
    const std::string keys = folder + "/" + golden::kKeyScriptFile;
    // This name has to match the one check_states passes to --save-state.
    std::vector<std::string> arguments = {"--load-state",
                                          out_dir + "/state-" + std::to_string(frame)};
    if (fs::exists(keys)) arguments.insert(arguments.end(), {"--keys", keys});
    // The limit is passed on unchanged, not reduced by the frames already played.
    if (golden_case.frames >= 0)
        arguments.insert(arguments.end(), {"--frames", std::to_string(golden_case.frames)});
    arguments.insert(arguments.end(), {"--trace", run_dir + "/trace.csv"});
    std::vector<std::string> files;
    for (const auto& picture : golden_case.pictures) {
        // Pictures presented before the state was saved cannot appear in the continued run, so
        // they are not asked for. Numbered ones are held against pictures_before, the others
        // against the frame itself.
        const bool after = picture.by_number ? picture.number >= pictures_before(frame, alive)
                                             : picture.number >= frame;
        if (!after) continue;
        const std::string file = golden::picture_file(picture);
        // Only the pictures asked for are remembered, and the comparison at the end goes through
        // this same list.
        files.push_back(file);
        arguments.insert(arguments.end(),
                         {picture.by_number ? "--picture" : "--shot",
                          std::to_string(picture.number) + ":" + run_dir + "/" + file});
    }
    std::string error;
    const std::string errors = run_dir + "/" + kErrorsFile;
    const int status =
        run_program(options.values.at("program"), arguments, options.values.at("data"),
                    run_dir + "/" + kReportFile, errors, &error);
    const std::string name = golden_case.name + " from the state of frame " + std::to_string(frame);
    if (status != 0 || !read_file(errors).empty()) {
        std::printf("%s: the run failed%s%s (exit status %d):\n%s\n", name.c_str(),
                    error.empty() ? "" : ": ", error.c_str(), status, read_file(errors).c_str());
        return false;
    }
    // The shortened golden texts are written to files, so that the diff command in a message has
    // something to open.
    const std::string expected_trace = run_dir + "/expected-trace.csv";
    const std::string expected_report = run_dir + "/expected-report.txt";
    if (!write_text(expected_trace, trace_from(read_file(folder + "/trace.csv"), frame)) ||
        !write_text(expected_report, report_after_start(read_file(folder + "/" + kReportFile)))) {
        std::printf("%s: cannot write the expected files in %s\n", name.c_str(), run_dir.c_str());
        return false;
    }
    bool same = true;
    // Notes a difference and goes on, so the trace, the report and each picture are all compared.
    const auto compare = [&](const std::string& file, const std::string& expected) {
        const std::string found = compare_output(run_dir + "/" + file, expected, run_dir, file);
        if (found.empty()) return;
        std::printf("%s: %s differs: %s\n", name.c_str(), file.c_str(), found.c_str());
        same = false;
    };
    compare("trace.csv", expected_trace);
    compare(kReportFile, expected_report);
    for (const auto& file : files) compare(file, folder + "/" + file);
    if (same) fs::remove_all(run_dir);
    return same;
}

int check_states(const Options& options) {
    if (!has_values(options, {"golden", "program", "data", "out"})) return kStatusMistake;
    const std::string golden_dir = options.values.at("golden");
    std::vector<golden::GoldenCase> cases;
    std::string error;
    const std::string cases_file = golden_dir + "/" + kCasesFile;
    if (!golden::parse_cases(read_file(cases_file), cases_file, &cases, &error)) {
        std::fprintf(stderr, "golden-check: %s\n", error.c_str());
        return kStatusMistake;
    }
    const std::set<std::string> wanted(options.names.begin(), options.names.end());
    int status = kStatusMatch;
    for (const auto& golden_case : cases) {
        if (!wanted.empty() && wanted.count(golden_case.name) == 0) continue;
        const std::string folder = golden_dir + "/" + golden_case.name;
        // The suffix keeps this folder apart from the one the case command uses under the same
        // --out.
        const std::string out_dir = options.values.at("out") + "/" + golden_case.name + "-states";
        // The frames come from the golden trace, so they are the same whatever the program under
        // test does.
        const std::map<long, int> alive = alive_by_frame(read_file(folder + "/trace.csv"));
        const std::vector<long> frames = state_frames(alive);
        // A copy without pictures, since the two runs made here only have to work and to save
        // states; the pictures are checked when playing on.
        golden::GoldenCase saving = golden_case;
        saving.pictures.clear();
        // This first run also creates out_dir and its run folder, which the second run needs
        // because run_program does not make folders.
        if (!play_case(saving, options, folder, out_dir)) {
            status = kStatusDiffers;
            continue;
        }
        // play_case ran without the states: run again with them.
        const std::string keys = folder + "/" + golden::kKeyScriptFile;
        auto arguments =
            golden::runner_arguments(saving, fs::exists(keys) ? keys : "", out_dir + "/run");
        for (const long frame : frames) {
            // Each state is asked for as FRAME:FILE, so frame 0 goes to state-0 in out_dir. One
            // run saves them all.
            arguments.insert(arguments.end(),
                             {"--save-state", std::to_string(frame) + ":" + out_dir + "/state-" +
                                                  std::to_string(frame)});
        }
        const int saved =
            run_program(options.values.at("program"), arguments, options.values.at("data"),
                        out_dir + "/run/report.txt", out_dir + "/run/errors.txt", &error);
        if (saved != 0) {
            std::printf("%s: the run saving states failed (exit status %d): %s%s\n",
                        golden_case.name.c_str(), saved, error.c_str(),
                        read_file(out_dir + "/run/errors.txt").c_str());
            status = kStatusDiffers;
            continue;
        }
        bool same = true;
        for (const long frame : frames) {
            // The check stands to the left of && so that it still runs after an earlier state has
            // failed.
            same = check_from_state(golden_case, options, folder, out_dir, frame, alive) && same;
        }
        if (same) {
            std::printf("%s: played on from %zu states, all match\n", golden_case.name.c_str(),
                        frames.size());
            fs::remove_all(out_dir);
        } else {
            status = kStatusDiffers;
        }
    }
    return status;
}

int check_pictures(const Options& options) {
    if (!has_values(options, {"draw", "build", "expected", "out"})) return kStatusMistake;
    const std::string out_dir = options.values.at("out");
    const std::string drawn = out_dir + "/drawn";
    if (!fresh_folder(out_dir) || !fresh_folder(drawn)) return kStatusMistake;
    std::string error;
    const std::string log = out_dir + "/draw.log";
    // The script gets the build folder and the folder to draw into as its two arguments. Both of
    // its streams go to one log, printed if it fails.
    const int status = run_program(options.values.at("draw"), {options.values.at("build"), drawn},
                                   out_dir, log, log, &error);
    if (status != 0) {
        std::printf("%s failed%s%s:\n%s\n", options.values.at("draw").c_str(),
                    error.empty() ? "" : ": ", error.c_str(), read_file(log).c_str());
        return kStatusDiffers;
    }
    const std::string expected_dir = options.values.at("expected");
    // Names from both folders are merged, so a picture present on one side only is found as well.
    std::set<std::string> files;
    for (const std::string& folder : {expected_dir, drawn}) {
        std::error_code failed;
        // If the folder cannot be opened the loop has no entries and failed is set, which the test
        // after it reports.
        for (const auto& entry : fs::directory_iterator(folder, failed)) {
            const std::string file = entry.path().filename().string();
            if (is_picture(file)) files.insert(file);
        }
        if (failed) {
            std::printf("cannot read %s: %s\n", folder.c_str(), failed.message().c_str());
            return kStatusMistake;
        }
    }
    bool same = true;
    for (const auto& file : files) {
        const std::string actual = drawn + "/" + file;
        const std::string expected = expected_dir + "/" + file;
        std::string found;
        // Handled here because compare_output looks only for a missing golden file, not for a
        // missing output.
        if (!fs::exists(actual)) {
            found = "the script drew no " + file;
        } else {
            found = compare_output(actual, expected, out_dir, file);
        }
        if (found.empty()) continue;
        std::printf("%s differs from what scripts/make-pictures makes: %s\n", expected.c_str(),
                    found.c_str());
        same = false;
    }
    if (!same) {
        std::printf(
            "The pictures drawn are in %s; if the change is meant, run "
            "scripts/make-pictures\n",
            drawn.c_str());
        return kStatusDiffers;
    }
    std::printf("all %zu pictures match\n", files.size());
    fs::remove_all(out_dir);
    return kStatusMatch;
}

}  // namespace

// A missing or unknown command and a malformed option all fall through to the usage text and
// status 2. Missing option values are reported by the command itself.
int main(int argc, char** argv) {
    Options options;
    if (parse_options(argc, argv, &options)) {
        if (options.command == "case") return check_cases(options);
        if (options.command == "pictures") return check_pictures(options);
        if (options.command == "states") return check_states(options);
    }
    std::fputs(
        "Usage: golden-check case --golden DIR --program HEADLESS --data DIR --out DIR\n"
        "                         [--name CASE]... [--update]\n"
        "       golden-check pictures --draw SCRIPT --build DIR --expected DIR --out DIR\n"
        "       golden-check states --golden DIR --program HEADLESS --data DIR --out DIR\n"
        "                           [--name CASE]...\n",
        stderr);
    return kStatusMistake;
}
