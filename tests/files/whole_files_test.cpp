// Bounded reads and atomic writes: an output appears whole or not at all, and a failed
// write leaves an older file of that name as it was.
#include "files/whole_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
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

// Names of 249 to 255 bytes, legal on every common file system, are written: the
// temporary file's name does not grow with the target's.
TEST_F(WholeFiles, WritesNamesUpToTheLongestLegalOne) {
    for (const std::size_t length : {249u, 250u, 255u}) {
        const std::string name = path(std::string(length, 'n'));
        std::string error;
        ASSERT_TRUE(files::write_file_atomically(name, {4, 5}, &error)) << length << ": " << error;
        EXPECT_EQ(tool_tests::read_file(name), std::string("\4\5"));
        ASSERT_EQ(unlink(name.c_str()), 0);
    }
    EXPECT_TRUE(tool_tests::directory_entries(directory()).empty());
}

// Something other than an ordinary file where an output goes: a device is written in
// place through a link to it (the link stays), a FIFO is written for its reader, a FIFO
// without one and a directory are refused. None is ever replaced by a regular file.
TEST_F(WholeFiles, WritesIntoDevicesAndFifosAndNeverReplacesThem) {
    std::string error;
    ASSERT_EQ(symlink("/dev/null", path("null").c_str()), 0);
    ASSERT_TRUE(files::write_file_atomically(path("null"), {1, 2, 3}, &error)) << error;
    struct stat info;
    ASSERT_EQ(lstat(path("null").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link to the device is still a link";

    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0) << std::strerror(errno);
    EXPECT_FALSE(files::write_file_atomically(path("fifo"), {1}, &error));
    EXPECT_EQ(error, path("fifo") + ": cannot write: nothing reads this FIFO");
    std::string received;
    std::thread reader([&] {
        const int handle = open(path("fifo").c_str(), O_RDONLY);
        char chunk[64];
        ssize_t got = 0;
        while ((got = read(handle, chunk, sizeof chunk)) > 0) received.append(chunk, got);
        close(handle);
    });
    // The reader's open waits for a writer, the writer's needs a reader: retry until both.
    bool written = false;
    for (int attempt = 0; attempt < 500 && !written; ++attempt) {
        written = files::write_file_atomically(path("fifo"), {'a', 'b'}, &error);
        if (!written) usleep(10000);
    }
    reader.join();
    EXPECT_TRUE(written) << error;
    EXPECT_EQ(received, "ab");
    ASSERT_EQ(stat(path("fifo").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));

    ASSERT_EQ(mkdir(path("dir").c_str(), 0700), 0);
    EXPECT_FALSE(files::write_file_atomically(path("dir"), {1}, &error));
    EXPECT_EQ(error, path("dir") + ": is a directory, not replaced");
    EXPECT_EQ(tool_tests::directory_entries(directory()),
              (std::vector<std::string>{"dir", "fifo", "null"}));
}

// A write through a link to an ordinary file replaces that file and keeps the link.
TEST_F(WholeFiles, WritesThroughALinkToTheFileItLeadsTo) {
    tool_tests::write_file(path("target"), std::string("old"));
    ASSERT_EQ(symlink("target", path("link").c_str()), 0);
    std::string error;
    ASSERT_TRUE(files::write_file_atomically(path("link"), {'n', 'e', 'w'}, &error)) << error;
    EXPECT_EQ(tool_tests::read_file(path("target")), "new");
    struct stat info;
    ASSERT_EQ(lstat(path("link").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
}

// Two outputs committed together: when the second cannot be put in place, the first
// target keeps its older file, or is not there when it had none.
TEST_F(WholeFiles, OutputsCommittedTogetherAppearTogetherOrNotAtAll) {
    const std::uint8_t data[] = {9};
    std::string error;
    for (const bool first_existed : {true, false}) {
        if (first_existed) tool_tests::write_file(path("first"), std::string("old"));
        files::PendingFile first, second;
        ASSERT_TRUE(first.prepare(path("first"), data, 1, &error)) << error;
        ASSERT_TRUE(second.prepare(path("second"), data, 1, &error)) << error;
        // The second target turns into a directory after it was checked.
        ASSERT_EQ(mkdir(path("second").c_str(), 0700), 0);
        ASSERT_EQ(mkdir(path("second/inside").c_str(), 0700), 0);
        EXPECT_FALSE(files::commit_together(first, second, &error));
        EXPECT_EQ(error.rfind(path("second") + ": cannot write: ", 0), 0u) << error;
        if (first_existed) {
            EXPECT_EQ(tool_tests::read_file(path("first")), "old");
            EXPECT_EQ(tool_tests::directory_entries(directory()),
                      (std::vector<std::string>{"first", "second"}));
        } else {
            EXPECT_FALSE(tool_tests::file_exists(path("first")));
            EXPECT_EQ(tool_tests::directory_entries(directory()),
                      std::vector<std::string>{"second"});
        }
        ASSERT_EQ(rmdir(path("second/inside").c_str()), 0);
        ASSERT_EQ(rmdir(path("second").c_str()), 0);
        unlink(path("first").c_str());
    }
}

}  // namespace
