// The screenshots' folder: the current one while it may be written, else the pictures
// folder, else home.
#include "frontend/screenshot_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace frontend {
namespace {

// Builds a small tree of folders for screenshot_folder to choose from, named after the process id
// to keep simultaneous runs apart. Three are ordinary, "locked" is read-only, and "missing" is a
// name the tests use without its being created.
class ScreenshotFolder : public testing::Test {
  protected:
    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() /
                ("tarvelix-shots-" + std::to_string(::getpid()));
        for (const char* name : {"here", "pictures", "home", "locked"})
            std::filesystem::create_directories(root_ / name);
        chmod((root_ / "locked").c_str(), 0555);
    }
    void TearDown() override {
        // An ordinary user cannot delete entries inside a read-only folder, so write permission
        // comes back before the removal.
        chmod((root_ / "locked").c_str(), 0755);
        std::filesystem::remove_all(root_);
    }
    std::string at(const char* name) const { return (root_ / name).string(); }

    std::filesystem::path root_;
};

TEST_F(ScreenshotFolder, TheFirstWritableOfTheCurrentFolderPicturesAndHome) {
    // The table below keeps bare pointers into these strings, so they need names that outlive it;
    // at() returns a temporary.
    const std::string here = at("here"), locked = at("locked"), pictures = at("pictures"),
                      home = at("home"), missing = at("missing");
    // A null pictures or home stands for a folder that is not known.
    const struct {
        const char* name;
        std::string started_in;
        const char* pictures;
        const char* home;
        std::string expected;
    } cases[] = {
        {"a writable current folder", here, pictures.c_str(), home.c_str(), here},
        {"a current folder gone: pictures", missing, pictures.c_str(), home.c_str(), pictures},
        {"no pictures folder: home", missing, nullptr, home.c_str(), home},
        {"a missing pictures folder: home", missing, missing.c_str(), home.c_str(), home},
        {"a relative pictures folder: home", missing, "pictures", home.c_str(), home},
        {"nothing writable: the current one", missing, nullptr, nullptr, missing},
    };
    // In the last case there is nothing to fall back on, and the answer is the starting folder
    // itself, even though it does not exist.
    for (const auto& c : cases)
        EXPECT_EQ(screenshot_folder(c.started_in, c.pictures, c.home), c.expected) << c.name;
    // Root may write in every folder; anyone else not in a read-only one.
    const std::string expected = geteuid() == 0 ? locked : pictures;
    // Unlike "missing", this folder exists, so the write permission decides and not mere
    // existence.
    EXPECT_EQ(screenshot_folder(locked, pictures.c_str(), home.c_str()), expected)
        << "a read-only current folder";
}

}  // namespace
}  // namespace frontend
