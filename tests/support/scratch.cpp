// Helpers of the tool tests (see scratch.h).
#include "support/scratch.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace tool_tests {

bool file_exists(const std::string& path) {
    return std::filesystem::exists(path);
}

// Directory iteration has no defined order, so sorting lets tests compare the list directly.
std::vector<std::string> directory_entries(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

Run run_program(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& directory) {
    char out_name[] = "/tmp/tarvelix-tool-out-XXXXXX";
    char err_name[] = "/tmp/tarvelix-tool-err-XXXXXX";
    // Output is collected in files, not pipes, so the child can write any amount while the parent
    // simply waits for it to end.
    const int out = mkstemp(out_name), err = mkstemp(err_name);
    Run run;
    const pid_t child = fork();
    if (child == 0) {
        const int nothing = open("/dev/null", O_RDONLY);
        dup2(nothing, 0);
        dup2(out, 1);
        dup2(err, 2);
        // The change of directory precedes execv, so a relative program path is resolved from the
        // new directory. Failure of either step gives status 127.
        if (chdir(directory.c_str()) != 0) _exit(127);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // _exit skips the exit handlers and stdio buffers copied from the test process by fork.
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    close(out);
    close(err);
    // A child ended by a signal has no exit status and is reported as -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = read_file(out_name);
    run.err = read_file(err_name);
    unlink(out_name);
    unlink(err_name);
    return run;
}

void ScratchTest::SetUp() {
    char name[] = "/tmp/tarvelix-tools-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    directory_ = name;
}

void ScratchTest::TearDown() {
    // The error_code form reports failure without throwing out of TearDown.
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
}

}  // namespace tool_tests
