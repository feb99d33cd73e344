// Bounded reads and atomic writes: an output appears whole or not at all, and a failed
// write leaves an older file of that name as it was.
#include "files/whole_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/scratch.h"

namespace {

using tool_tests::ScratchTest;

class WholeFiles : public ScratchTest {};

TEST_F(WholeFiles, ReadsWholeFilesUpToTheLimit) {
    tool_tests::write_file(path("five"), std::string("12345"));
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(files::read_whole_file(path("five"), 5, &bytes, &error)) << error;
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{'1', '2', '3', '4', '5'}));
    EXPECT_FALSE(files::read_whole_file(path("five"), 4, &bytes, &error));
    EXPECT_EQ(error, path("five") + ": too large (5 bytes; at most 4 expected)");
    EXPECT_FALSE(files::read_whole_file(path("none"), 4, &bytes, &error));
    EXPECT_EQ(error, path("none") + ": No such file or directory");
    EXPECT_FALSE(files::read_whole_file(directory(), 4, &bytes, &error));
    EXPECT_EQ(error, directory() + ": not an ordinary file");
    EXPECT_EQ(bytes.size(), 5u) << "a failed read leaves the bytes alone";
}

TEST_F(WholeFiles, ReplacesAnOlderFileWholeAndLeavesNoTemporaryFile) {
    tool_tests::write_file(path("out"), std::string(1000, 'x'));
    const std::vector<std::uint8_t> data = {1, 2, 3};
    std::string error;
    ASSERT_TRUE(files::write_file_atomically(path("out"), data, &error)) << error;
    EXPECT_EQ(tool_tests::read_file(path("out")), std::string("\1\2\3"));
    EXPECT_EQ(tool_tests::directory_entries(directory()), std::vector<std::string>{"out"});
    struct stat info;
    ASSERT_EQ(stat(path("out").c_str(), &info), 0);
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask) << "an ordinary file, not a private one";
}

TEST_F(WholeFiles, AFailedWriteNamesTheFileAndCreatesNothing) {
    std::string error;
    const std::string target = path("missing-directory/out");
    EXPECT_FALSE(files::write_file_atomically(target, {1}, &error));
    EXPECT_EQ(error.rfind(target + ": cannot create: ", 0), 0u) << error;
    EXPECT_TRUE(tool_tests::directory_entries(directory()).empty());
}

TEST_F(WholeFiles, PendingFilesAppearOnlyWhenCommitted) {
    tool_tests::write_file(path("kept"), std::string("old"));
    const std::uint8_t data[] = {7, 8};
    std::string error;
    {
        files::PendingFile first, second;
        ASSERT_TRUE(first.prepare(path("kept"), data, 2, &error)) << error;
        ASSERT_TRUE(second.prepare(path("new"), data, 2, &error)) << error;
        EXPECT_EQ(tool_tests::read_file(path("kept")), "old");
        EXPECT_FALSE(tool_tests::file_exists(path("new")));
        ASSERT_TRUE(second.commit(&error)) << error;
    }
    EXPECT_EQ(tool_tests::read_file(path("kept")), "old") << "the uncommitted one is dropped";
    EXPECT_EQ(tool_tests::read_file(path("new")), std::string("\7\10"));
    EXPECT_EQ(tool_tests::directory_entries(directory()),
              (std::vector<std::string>{"kept", "new"}));
}

}  // namespace
