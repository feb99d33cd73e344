// example-check: runs one example of the library as its reader would, in a folder of its own
// that holds the data files, and compares the picture it writes with the committed one by
// their decoded pixels and palette. With --write DIR it puts the picture into DIR instead.
//
//   example-check --program EXAMPLE --data DIR --picture NAME.png --expected FILE --out DIR
//   example-check --program EXAMPLE --data DIR --picture NAME.png --write DIR
//
// Exit status: 0 when the pictures match (or the picture was written), 1 when they differ or
// the example fails, 2 on a mistake in the command line.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "file_comparison.h"

namespace {

namespace fs = std::filesystem;

constexpr int kStatusMatch = 0;
constexpr int kStatusDiffers = 1;
constexpr int kStatusMistake = 2;

// A scratch folder under $TMPDIR (or /tmp), removed with everything in it at the end.
class ScratchFolder {
  public:
    ScratchFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/tarvelix-example-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// Runs program without arguments in folder; its exit status, or -1 when it did not exit.
int run_in(const std::string& program, const std::string& folder) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(folder.c_str()) == 0) ::execl(program.c_str(), program.c_str(), nullptr);
        std::perror(program.c_str());
        ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool parse(int argc, char** argv, std::map<std::string, std::string>* options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option.rfind("--", 0) != 0) return false;
        (*options)[option.substr(2)] = argv[i + 1];
    }
    if (argc % 2 != 1) return false;
    for (const char* name : {"program", "data", "picture"})
        if (options->count(name) == 0) return false;
    return options->count("write") == 1 ||
           (options->count("expected") == 1 && options->count("out") == 1);
}

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> options;
    if (!parse(argc, argv, &options)) {
        std::fprintf(stderr,
                     "Usage: example-check --program EXAMPLE --data DIR --picture NAME.png\n"
                     "                     (--expected FILE --out DIR | --write DIR)\n");
        return kStatusMistake;
    }
    const std::string program = fs::absolute(options["program"]).string();
    const std::string picture = options["picture"];
    ScratchFolder scratch;
    std::error_code failed;
    if (scratch.path().empty()) {
        std::printf("cannot make a scratch folder\n");
        return kStatusDiffers;
    }
    // The examples read the data files from the current directory, as the game does.
    for (const auto& entry : fs::directory_iterator(options["data"], failed)) {
        if (entry.is_regular_file()) {
            fs::copy_file(entry.path(), fs::path(scratch.path()) / entry.path().filename(), failed);
        }
        if (failed) break;
    }
    if (failed) {
        std::printf("cannot copy the data files of %s: %s\n", options["data"].c_str(),
                    failed.message().c_str());
        return kStatusDiffers;
    }
    const int status = run_in(program, scratch.path());
    if (status != 0) {
        std::printf("%s ended with status %d\n", program.c_str(), status);
        return kStatusDiffers;
    }
    const std::string drawn = scratch.path() + "/" + picture;
    if (options.count("write") == 1) {
        fs::create_directories(options["write"], failed);
        fs::copy_file(drawn, fs::path(options["write"]) / picture,
                      fs::copy_options::overwrite_existing, failed);
        if (failed) std::printf("cannot write %s: %s\n", picture.c_str(), failed.message().c_str());
        return failed ? kStatusDiffers : kStatusMatch;
    }
    std::string difference;
    fs::create_directories(options["out"], failed);
    if (!golden::compare_picture_files(drawn, options["expected"], options["out"],
                                       fs::path(picture).stem().string(), &difference)) {
        std::printf(
            "%s differs from %s: %s\nThe pictures are in %s; if the change is meant, run "
            "scripts/make-pictures\n",
            picture.c_str(), options["expected"].c_str(), difference.c_str(),
            options["out"].c_str());
        return kStatusDiffers;
    }
    std::printf("%s matches %s\n", picture.c_str(), options["expected"].c_str());
    return kStatusMatch;
}
