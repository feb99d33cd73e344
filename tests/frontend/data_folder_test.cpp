// The data search: the places in their order, what keeps a folder from counting, and the
// report when no folder does.
#include "frontend/data_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "support/unprivileged.h"

namespace frontend {
namespace {

// Checks the data search step by step: which folders are candidates and why, what is wrong with
// one folder, and which candidate is chosen or what is reported when none will do. The candidate
// lists are compared as plain text, while the other steps run on real folders that the fixture
// makes in a scratch directory and removes afterwards. These names are in the order in which
// problems are expected to be listed.
const char* const kDataFiles[] = {"fontcmca.dat", "default.pal", "creator.pal", "creator"};

// GoogleTest builds a new fixture for each test, so no test sees another's folders.
class DataFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the six X characters in place; a pointer to
        // the literal would not do.
        char scratch[] = "/tmp/tarvelix-data-XXXXXX";
        ASSERT_NE(mkdtemp(scratch), nullptr);
        scratch_ = scratch;
        // Open to the unprivileged user of the write-protection test.
        ASSERT_EQ(chmod(scratch, 0755), 0);
    }
    void TearDown() override {
        // With an error code remove_all reports a failure here instead of throwing out of the
        // clean-up.
        std::error_code ignored;
        std::filesystem::remove_all(scratch_, ignored);
    }

    // A folder in the scratch directory holding the named data files.
    std::string folder_with(const std::string& name, const std::vector<std::string>& files) {
        // The contents are a mere placeholder: a folder of such files has to pass as complete, so
        // the check cannot depend on what is in them.
        const std::string folder = scratch_ + "/" + name;
        std::filesystem::create_directories(folder);
        for (const std::string& file : files) test_files::write_file(folder + "/" + file, "data");
        return folder;
    }
    // The four names are picked by index, so a file added to kDataFiles has to be added here too.
    std::string complete_folder(const std::string& name) {
        return folder_with(name, {kDataFiles[0], kDataFiles[1], kDataFiles[2], kDataFiles[3]});
    }

    std::string scratch_;
};

// Joins folder and reason with a space, so one comparison covers the folders, their reasons and
// their order.
std::vector<std::string> folders_of(const std::vector<DataPlace>& places) {
    std::vector<std::string> folders;
    for (const DataPlace& place : places) folders.push_back(place.folder + " " + place.reason);
    return folders;
}

TEST(DataPlaces, VariableThenBesideTheProgramThenTheCurrentFolder) {
    // The program's folder gives three places: itself, and data and share/tarvelix next to it.
    // From /opt/tarvelix/bin these are /opt/tarvelix/data and /opt/tarvelix/share/tarvelix.
    EXPECT_EQ(
        folders_of(data_places("/games/data", "/opt/tarvelix/bin", "/home/ann")),
        (std::vector<std::string>{
            "/games/data TARVELIX_DATA", "/opt/tarvelix/bin beside the program",
            "/opt/tarvelix/data beside the program",
            "/opt/tarvelix/share/tarvelix beside the program", "/home/ann the current folder"}));
}

TEST(DataPlaces, EmptyVariableUnknownProgramAndRepeatedFoldersAreLeftOut) {
    EXPECT_EQ(folders_of(data_places("", "", "/home/ann")),
              (std::vector<std::string>{"/home/ann the current folder"}));
    // A null variable counts like an empty one. The current folder "/b/data/" is the same as
    // "/b/data", already listed beside the program, so it is dropped despite its trailing slash.
    EXPECT_EQ(folders_of(data_places(nullptr, "/b/bin", "/b/data/")),
              (std::vector<std::string>{"/b/bin beside the program", "/b/data beside the program",
                                        "/b/share/tarvelix beside the program"}));
    // "/b/bin/." and "/b/bin" are one folder, listed in its short form under the reason that came
    // first.
    EXPECT_EQ(folders_of(data_places("/b/bin/.", "/b/bin", "/c")).front(), "/b/bin TARVELIX_DATA");
}

TEST_F(DataFolder, CompleteFolderHasNoProblems) {
    EXPECT_TRUE(data_file_problems(complete_folder("all")).empty());
}

TEST_F(DataFolder, EachFileThatCannotBeOpenedIsNamed) {
    const std::string folder = folder_with("some", {"creator.pal"});
    // A folder bearing a data file's name exists but is no file, and has to be told apart from a
    // missing one.
    std::filesystem::create_directory(folder + "/creator");
    std::filesystem::create_directory(folder + "/fontcmca.dat");
    EXPECT_EQ(data_file_problems(folder),
              (std::vector<std::string>{"fontcmca.dat is not a file", "default.pal missing",
                                        "creator is not a file"}));
    // A folder that does not exist is no special case: each of the four files counts as a problem.
    EXPECT_EQ(data_file_problems(scratch_ + "/nowhere").size(), 4u);
}

// EXPECT_EXIT runs its block in a child process, so giving up root there does not touch the tests
// that follow. The child answers by its exit status: 2 when root could not be given up, 1 when the
// list differs from the expected one, 0 otherwise.
TEST_F(DataFolder, WriteProtectedPaletteCountsAsUnusable) {
    const std::string folder = complete_folder("protected");
    // Modes are set outright so that the umask of whoever runs the tests has no say in them.
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    for (const char* file : kDataFiles) {
        ASSERT_EQ(chmod((folder + "/" + file).c_str(), 0644), 0);
    }
    ASSERT_EQ(chmod((folder + "/default.pal").c_str(), 0444), 0);
    // Root opens a write-protected file for writing all the same, as the game would.
    EXPECT_EXIT(
        {
            if (!give_up_root()) std::_Exit(2);
            const std::vector<std::string> problems = data_file_problems(folder);
            const bool named =
                problems.size() == 3 &&
                problems[0] == "default.pal not writable (the game opens it for writing)";
            std::_Exit(named ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(DataFolder, FirstUsablePlaceWins) {
    const std::string partial = folder_with("partial", {"fontcmca.dat"});
    const std::string second = complete_folder("second");
    // Complete as well, so only the order of the places can decide between it and the second.
    const std::string third = complete_folder("third");
    std::string found, report;
    ASSERT_TRUE(find_data_folder(
        {{partial, "TARVELIX_DATA"}, {second, "beside the program"}, {third, "the current folder"}},
        &found, &report));
    EXPECT_EQ(found, second);
}

TEST_F(DataFolder, ReportNamesEveryPlaceAndWhatItLacks) {
    const std::string partial = folder_with("partial", {"fontcmca.dat", "creator"});
    const std::string empty = folder_with("empty", {});
    std::string found, report;
    ASSERT_FALSE(find_data_folder({{partial, "TARVELIX_DATA"}, {empty, "the current folder"}},
                                  &found, &report));
    // Places appear in search order and their problems in file order, and the text is compared to
    // the last line break.
    EXPECT_EQ(report,
              "the data files fontcmca.dat, default.pal, creator.pal and creator were not found.\n"
              "Looked in:\n  " +
                  partial + " (TARVELIX_DATA): default.pal missing, creator.pal missing\n  " +
                  empty +
                  " (the current folder): fontcmca.dat missing, default.pal missing, "
                  "creator.pal missing, creator missing\n"
                  "Set TARVELIX_DATA to the folder that holds them.\n");
}

TEST(ProgramFolder, IsTheFolderOfTheRunningTest) {
    const std::string folder = program_folder();
    ASSERT_FALSE(folder.empty());
    // Depends on the build putting something called tests_frontend in the folder the test runs
    // from.
    EXPECT_TRUE(std::filesystem::exists(folder + "/tests_frontend"));
}

}  // namespace
}  // namespace frontend
