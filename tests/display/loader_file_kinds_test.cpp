// The library's loaders given something other than an ordinary file where a data file
// should be: a FIFO without a writer, a directory, a device. Each counts as missing, and
// none waits: before, a FIFO blocked every loader for ever and a directory loaded as an
// empty font.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/headless_fixture.h"
#include "support/start_state.h"
#include "tarvelix/headless.h"
#include "tarvelix/tarvelix.h"

using namespace tarvelix;

namespace {

constexpr unsigned kSecondsAllowed = 10;  // a loader that waits is stopped by the alarm

struct Loader {
    const char* name;
    // Loads the file and tells whether the loader treated it as missing, changing nothing.
    bool (*counts_as_missing)(const char* file);
};

void PrintTo(const Loader& loader, std::ostream* out) {
    *out << loader.name;
}

bool palette_counts_as_missing(const char* file) {
    const std::vector<std::uint8_t> before(tarvelix::headless::colour_registers(),
                                           tarvelix::headless::colour_registers() + 768);
    load_pal(file);
    return std::strcmp(Vesa.errormsg, "LOAD_PAL FILEERROR") == 0 &&
           std::vector<std::uint8_t>(tarvelix::headless::colour_registers(),
                                     tarvelix::headless::colour_registers() + 768) == before;
}

bool font_counts_as_missing(const char* file) {
    return loadtext(file) == 1 && textloaded == 0;
}

bool image_counts_as_missing(const char* file) {
    load_obj(3, file);
    return std::strcmp(Vesa.errormsg, "LOAD_OBJ FILEERROR") == 0 && obj[3] == nullptr;
}

bool screen_counts_as_missing(const char* file) {
    std::memset(Vesa.buffert, 7, kBufferSize);
    load_mca_lfb(file);
    for (int i = 0; i < kBufferSize; ++i)
        if (Vesa.buffert[i] != 7) return false;
    return true;
}

struct FileKind {
    const char* name;
    // Makes a file of this kind at path (or names one); returns the name to load.
    std::string (*make)(const std::string& path);
};

void PrintTo(const FileKind& kind, std::ostream* out) {
    *out << kind.name;
}

std::string make_fifo(const std::string& path) {
    return mkfifo(path.c_str(), 0600) == 0 ? path : std::string();
}

std::string make_directory(const std::string& path) {
    return mkdir(path.c_str(), 0700) == 0 ? path : std::string();
}

std::string device(const std::string&) {
    return "/dev/null";
}

class LoaderFileKinds : public HeadlessTest,
                        public ::testing::WithParamInterface<std::tuple<Loader, FileKind>> {
  protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        reset_drawing_state();
        initobj();
        ASSERT_EQ(init(0), 0);
        Vesa.errormsg = "NO ERRORS";
        path_ = std::string("loader-file-kind-") + std::to_string(::getpid());
    }
    void TearDown() override {
        ::unlink(path_.c_str());
        ::rmdir(path_.c_str());
    }
    std::string path_;
};

TEST_P(LoaderFileKinds, CountsAsMissingWithoutWaiting) {
    const Loader& loader = std::get<0>(GetParam());
    const std::string file = std::get<1>(GetParam()).make(path_);
    ASSERT_FALSE(file.empty()) << "cannot make the file: " << std::strerror(errno);
    EXPECT_EXIT(
        {
            ::alarm(kSecondsAllowed);
            std::_Exit(loader.counts_as_missing(file.c_str()) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Loaders, LoaderFileKinds,
    ::testing::Combine(::testing::Values(Loader{"load_pal", palette_counts_as_missing},
                                         Loader{"loadtext", font_counts_as_missing},
                                         Loader{"load_obj", image_counts_as_missing},
                                         Loader{"load_mca_lfb", screen_counts_as_missing}),
                       ::testing::Values(FileKind{"fifo", make_fifo},
                                         FileKind{"directory", make_directory},
                                         FileKind{"device", device})),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

}  // namespace
