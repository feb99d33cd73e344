// The one rule every program applies to the files it writes: no output may be the same file
// as one of the run's inputs or as another of its outputs, and a write past the file size
// limit fails as a write rather than ending the program.
#pragma once

#include <string>
#include <vector>

namespace tarvelix::files {

// A file named on a command line, and what names it ("--trace", "the key script").
struct NamedFile {
    std::string role;
    std::string path;
};

// Whether a and b name one file: the same file when both exist (whatever links or spellings
// lead to it), else the same name in the same folder. Character devices (/dev/null, a
// terminal) are never the same file, so that several outputs may go to one.
bool same_file(const std::string& a, const std::string& b);

// The first output that is the same file as an input or as an earlier output, as a message
// ("--shot s.csv is the same file as --trace s.csv"); empty when there is none.
std::string output_clash(const std::vector<NamedFile>& inputs,
                         const std::vector<NamedFile>& outputs);

// Makes a write past the file size limit (ulimit -f) fail with EFBIG instead of ending the
// program by SIGXFSZ, so that it reaches the program's own report of a failed write.
void keep_running_past_file_size_limit();

}  // namespace tarvelix::files

namespace files = tarvelix::files;
