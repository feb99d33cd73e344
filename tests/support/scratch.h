// Helpers of the tool tests: a scratch directory per test, whole files, and running a
// program as a child process.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/file_bytes.h"

namespace tool_tests {

using test_files::read_file;
using test_files::write_file;
bool file_exists(const std::string& path);
// The names in directory, sorted.
std::vector<std::string> directory_entries(const std::string& directory);

struct Run {
    int status = -1;  // the exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs program with arguments in directory, standard input empty.
Run run_program(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& directory);

// A fresh directory for each test, removed afterwards; path(name) names a file in it.
class ScratchTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    std::string path(const std::string& name) const { return directory_ + "/" + name; }
    const std::string& directory() const { return directory_; }

  private:
    std::string directory_;
};

}  // namespace tool_tests
