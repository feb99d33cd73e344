// The data search: the places in their order, what keeps a folder from counting, the report
// when no folder does, and the per-user copy of a folder the game may only read.
#include "frontend/data_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "support/unprivileged.h"

namespace frontend {
namespace {

// These tests check how the game's data folder is found: candidate places are listed in order,
// each is tested for four usable files, and the first usable one wins, with a note or a report
// saying what was wrong elsewhere. The helpers below build files in a scratch directory that are
// valid by size and header, followed by a short label that tells one version from another.
// DataFolder owns that directory, and UserCopy adds a read-only installed folder and a home to
// copy it into. Checks that depend on file permissions run in a child process that has given up
// root, so the parent can still prepare and clean up. The order of the names in this array
// matters: problems are expected in that order, and kInstalledBytes is matched to it by index.
const char* const kDataFiles[] = {"fontcmca.dat", "default.pal", "creator.pal", "creator"};

// The bytes that make a data file of that name usable, which a fixture's own bytes follow
// (the game ignores what lies past what it reads): a whole font, a black palette, a 50 x 50
// title picture; nothing for any other name.
std::string usable_start(const std::string& path) {
    // Only the last part of the path decides, so callers can pass a full path or a bare name such
    // as "creator".
    const std::string name = std::filesystem::path(path).filename().string();
    if (name == "fontcmca.dat") return std::string(2016, '\0');
    if (name == "default.pal" || name == "creator.pal") return std::string(768, '\0');
    // The explicit length 4 keeps the zero bytes, which would otherwise end the string after its
    // first character. The header holds width then height, low byte first: 32 00 is 50, so 50 x 50
    // = 2500 picture bytes follow, 2504 in all.
    if (name == "creator") return std::string("\x32\x00\x32\x00", 4) + std::string(2500, '\0');
    return std::string();
}

// The label lands after the usable bytes, where data_label finds it again. Tests that need a
// damaged or empty file must call write_file directly, since this would put a valid start in
// front.
void write_data(const std::string& path, const std::string& label) {
    test_files::write_file(path, usable_start(path) + label);
}

// A file's bytes after its usable start; all of them when it does not begin so.
std::string data_label(const std::string& path) {
    const std::string bytes = test_files::read_file(path);
    const std::string start = usable_start(path);
    // Searching backwards from position 0 can match only at the very beginning, so this is a
    // prefix test. For a name without a usable start the prefix is empty, it matches, and the
    // whole file comes back.
    return bytes.rfind(start, 0) == 0 ? bytes.substr(start.size()) : bytes;
}

class DataFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so this has to be a writable array and
        // not a pointer to a literal. It creates the directory with mode 0700, which is why the
        // mode is widened below.
        char scratch[] = "/tmp/tarvelix-data-XXXXXX";
        ASSERT_NE(mkdtemp(scratch), nullptr);
        scratch_ = scratch;
        // Open to the unprivileged user of the write-protection test.
        ASSERT_EQ(chmod(scratch, 0755), 0);
    }
    void TearDown() override {
        // The overload that takes an error code does not throw for file system errors, so a failed
        // clean-up leaves files behind but does not turn a passing test into a failing one.
        std::error_code ignored;
        std::filesystem::remove_all(scratch_, ignored);
    }

    // A folder in the scratch directory holding the named data files.
    std::string folder_with(const std::string& name, const std::vector<std::string>& files) {
        // The folder is not emptied first: calling this twice with one name adds to what is there.
        // An empty file list gives an empty folder.
        const std::string folder = scratch_ + "/" + name;
        std::filesystem::create_directories(folder);
        for (const std::string& file : files) write_data(folder + "/" + file, "data");
        return folder;
    }
    std::string complete_folder(const std::string& name) {
        return folder_with(name, {kDataFiles[0], kDataFiles[1], kDataFiles[2], kDataFiles[3]});
    }

    // Absolute and without a trailing slash, so paths are built by adding "/" and a name.
    std::string scratch_;
};

// Joins folder and reason into one string, so a single comparison of vectors checks the places,
// their reasons and their order.
std::vector<std::string> folders_of(const std::vector<DataPlace>& places) {
    std::vector<std::string> folders;
    for (const DataPlace& place : places) folders.push_back(place.folder + " " + place.reason);
    return folders;
}

// The program's folder yields three places: itself, then data and share/tarvelix next to it. From
// /opt/tarvelix/bin these are that folder, /opt/tarvelix/data and /opt/tarvelix/share/tarvelix.
TEST(DataPlaces, VariableThenBesideTheProgramThenTheCurrentFolder) {
    EXPECT_EQ(
        folders_of(data_places("/games/data", "/opt/tarvelix/bin", "/home/ann")),
        (std::vector<std::string>{
            "/games/data TARVELIX_DATA", "/opt/tarvelix/bin beside the program",
            "/opt/tarvelix/data beside the program",
            "/opt/tarvelix/share/tarvelix beside the program", "/home/ann the current folder"}));
}

TEST(DataPlaces, EmptyVariableUnknownProgramAndRepeatedFoldersAreLeftOut) {
    // An empty string counts as not set, both for the variable and for the program's folder, which
    // then adds none of its three places.
    EXPECT_EQ(folders_of(data_places("", "", "/home/ann")),
              (std::vector<std::string>{"/home/ann the current folder"}));
    // The current folder /b/data/ is the same place as /b/data once the trailing slash is dropped.
    // The earlier entry stays, with its own reason, and the later one is left out.
    EXPECT_EQ(folders_of(data_places(nullptr, "/b/bin", "/b/data/")),
              (std::vector<std::string>{"/b/bin beside the program", "/b/data beside the program",
                                        "/b/share/tarvelix beside the program"}));
    // "/b/bin/." is reduced to "/b/bin" before comparing, and the variable comes first, so the
    // reason kept is TARVELIX_DATA.
    EXPECT_EQ(folders_of(data_places("/b/bin/.", "/b/bin", "/c")).front(), "/b/bin TARVELIX_DATA");
}

// The fixture files carry the label "data" past their needed size, so this also shows that extra
// bytes are not a problem.
TEST_F(DataFolder, CompleteFolderHasNoProblems) {
    EXPECT_TRUE(data_file_problems(complete_folder("all")).empty());
}

TEST_F(DataFolder, EachFileThatCannotBeOpenedIsNamed) {
    const std::string folder = folder_with("some", {"creator.pal"});
    // A directory can exist under a data file's name, so existence alone is not enough. It is
    // reported differently from a file that is missing.
    std::filesystem::create_directory(folder + "/creator");
    std::filesystem::create_directory(folder + "/fontcmca.dat");
    EXPECT_EQ(data_file_problems(folder),
              (std::vector<std::string>{"fontcmca.dat is not a file", "default.pal missing",
                                        "creator is not a file"}));
    // A folder that does not exist gives one problem for each of the four files instead of an
    // error of its own.
    EXPECT_EQ(data_file_problems(scratch_ + "/nowhere").size(), 4u);
}

TEST_F(DataFolder, WriteProtectedPaletteCountsAsUnusable) {
    const std::string folder = complete_folder("protected");
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    for (const char* file : kDataFiles) {
        // Modes are set explicitly so that the umask of whoever runs the tests does not decide the
        // result.
        ASSERT_EQ(chmod((folder + "/" + file).c_str(), 0644), 0);
    }
    // No write bit for anyone, the owner included; reading still works, so the complaint is about
    // writing alone.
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
    const std::string third = complete_folder("third");
    std::string found, note, report;
    // Finding a folder and having something to note are independent: the call succeeds with the
    // second place and still explains why the one named by the variable was passed over. The third
    // is complete too, but comes later.
    ASSERT_TRUE(find_data_folder(
        {{partial, "TARVELIX_DATA"}, {second, "beside the program"}, {third, "the current folder"}},
        scratch_ + "/home/.local/share/tarvelix", &found, &note, &report));
    EXPECT_EQ(found, second);
    EXPECT_EQ(note, "TARVELIX_DATA names " + partial +
                        ", which is not used: default.pal missing, creator.pal missing, creator "
                        "missing");
    // A folder the game may write is used in place: no copy is made.
    EXPECT_FALSE(std::filesystem::exists(scratch_ + "/home"));
}

// Each case spoils one file in an otherwise complete folder, so the expected list holds exactly
// one problem.
TEST_F(DataFolder, DamagedFilesAreNamedWithWhatIsWrong) {
    struct Case {
        const char* file;
        std::string bytes;
        const char* problem;
    };
    // The sizes sit just below the limits, 2015 of 2016 and 767 of 768. The 700 + 1 + 67 palette
    // has the right 768 bytes, so only the value 0x40 = 64 at offset 700 is wrong. A 2 x 2 picture
    // needs 4 + 4 = 8 bytes. The 0 x 5 picture has just the 4 bytes its header promises and is
    // still refused, so a matching size does not excuse an empty picture.
    const Case cases[] = {
        {"fontcmca.dat", "", "fontcmca.dat is 0 bytes, a font has 2016 bytes"},
        {"fontcmca.dat", std::string(2015, '\0'),
         "fontcmca.dat is 2015 bytes, a font has 2016 bytes"},
        {"default.pal", "", "default.pal is 0 bytes, a palette has 768 bytes"},
        {"creator.pal", std::string(767, '\0'),
         "creator.pal is 767 bytes, a palette has 768 bytes"},
        {"creator.pal", std::string(700, '\0') + '\x40' + std::string(67, '\0'),
         "creator.pal is not a palette: byte 700 is 64, components run 0 to 63"},
        {"creator", std::string("\x02\x00\x02\x00", 4),
         "creator is 4 bytes, its header promises a 2 x 2 picture in 8 bytes"},
        {"creator", std::string("\x02\x00", 2),
         "creator is 2 bytes, shorter than a picture's 4-byte header"},
        {"creator", std::string("\x00\x00\x05\x00", 4),
         "creator is 4 bytes, its header promises a 0 x 5 picture in 4 bytes"},
    };
    for (const Case& c : cases) {
        const std::string folder = complete_folder("damaged");
        // Written raw: write_data would put a usable start before these bytes and hide the damage.
        test_files::write_file(folder + "/" + c.file, c.bytes);
        EXPECT_EQ(data_file_problems(folder), std::vector<std::string>{c.problem}) << c.problem;
        // The next case uses the same folder name and must not inherit anything from this one.
        std::filesystem::remove_all(folder);
    }
}

TEST_F(DataFolder, AVariableThatNamesNoUsableFolderIsNoted) {
    const std::string second = complete_folder("second");
    test_files::write_file(scratch_ + "/plain", "a file");
    const std::string partial = folder_with("partial", {"fontcmca.dat", "default.pal", "creator"});
    // Three ways for the variable to be wrong, each with its own wording: nothing there, something
    // that is not a folder, and a folder that lacks a file.
    const std::pair<std::string, std::string> cases[] = {
        {scratch_ + "/none",
         "TARVELIX_DATA names " + scratch_ + "/none, which does not exist: not used"},
        {scratch_ + "/plain",
         "TARVELIX_DATA names " + scratch_ + "/plain, which is not a folder: not used"},
        {partial, "TARVELIX_DATA names " + partial + ", which is not used: creator.pal missing"},
    };
    for (const auto& c : cases) {
        std::string found, note, report;
        // The second place is complete and writable, so the search succeeds without a user folder,
        // hence the empty string. A bad variable is therefore a note and not a failure.
        ASSERT_TRUE(find_data_folder({{c.first, "TARVELIX_DATA"}, {second, "the current folder"}},
                                     "", &found, &note, &report));
        EXPECT_EQ(found, second);
        EXPECT_EQ(note, c.second);
    }
}

TEST_F(DataFolder, ReportNamesEveryPlaceAndWhatItLacks) {
    const std::string partial = folder_with("partial", {"fontcmca.dat", "creator"});
    const std::string empty = folder_with("empty", {});
    std::string found, note, report;
    // Neither place is complete, so there is nothing to copy and the user folder passed here does
    // not help.
    ASSERT_FALSE(find_data_folder({{partial, "TARVELIX_DATA"}, {empty, "the current folder"}},
                                  scratch_ + "/home/tarvelix", &found, &note, &report));
    // Each place gets one line, indented by two spaces, with its reason in brackets and its
    // problems in file order. The first folder holds the font and the title picture, so only the
    // two palettes are listed for it.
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
    // Stops here on an empty result, since the next check would otherwise look for /tests_frontend
    // in the root directory.
    ASSERT_FALSE(folder.empty());
    // Ties the test to the name of its own binary: renaming the test program means changing this
    // string too.
    EXPECT_TRUE(std::filesystem::exists(folder + "/tests_frontend"));
}

TEST(UserDataFolder, XdgDataHomeWhenAbsoluteElseHome) {
    struct Case {
        const char* xdg_data_home;
        const char* home;
        const char* folder;
    };
    // A relative XDG_DATA_HOME is ignored as if it were unset, and the search falls back to
    // .local/share under HOME. HOME must be absolute as well; when neither will do the result is
    // empty, which find_data_folder takes as having nowhere to copy to. Trailing slashes do not
    // double up.
    const Case cases[] = {
        {"/x/data/", "/home/ann", "/x/data/tarvelix"},
        {nullptr, "/home/ann", "/home/ann/.local/share/tarvelix"},
        {"", "/home/ann/", "/home/ann/.local/share/tarvelix"},
        {"x/data", "/home/ann", "/home/ann/.local/share/tarvelix"},
        {"relative", nullptr, ""},
        {nullptr, "home/ann", ""},
        {nullptr, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(user_data_folder(c.xdg_data_home, c.home), c.folder)
            << (c.xdg_data_home ? c.xdg_data_home : "(unset)") << ", "
            << (c.home ? c.home : "(unset)");
    }
}

// The four installed files, each with bytes of its own; the title picture is the largest.
const char* const kInstalledBytes[] = {"font v2", "default v2", "creator.pal v2",
                                       "title picture v2 ......................"};

// An installed folder the game may read but not write, and a home for the user the copy is
// made for. As root the checks run as "nobody" (root writes any file), who then owns home.
class UserCopy : public DataFolder {
  protected:
    void SetUp() override {
        // Must come first: the paths below are built on scratch_, which the base class fills in.
        DataFolder::SetUp();
        installed_ = scratch_ + "/share/tarvelix";
        std::filesystem::create_directories(installed_);
        for (int i = 0; i < 4; ++i) {
            const std::string file = installed_ + "/" + kDataFiles[i];
            write_data(file, kInstalledBytes[i]);
            // Read-only for the owner too, so the files are unwritable even when the tests run as
            // an ordinary user who owns them.
            ASSERT_EQ(chmod(file.c_str(), 0444), 0);
        }
        home_ = scratch_ + "/home";
        std::filesystem::create_directory(home_);
        // Changing the owner needs root. Without root, home already belongs to the user who runs
        // the tests.
        if (geteuid() == 0) {
            ASSERT_EQ(chown(home_.c_str(), kNobody, kNobody), 0);
        }
        // Only the path is set; the folder is not created, so each test begins with no copy.
        user_ = home_ + "/.local/share/tarvelix";
    }
    // Makes a file the user owns, older than the installed files when older is set.
    static void user_file(const std::string& path, const std::string& bytes, bool older) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        write_data(path, bytes);
        if (older) {
            // The first entry leaves the access time alone; the second sets the modification time
            // to 1,000,000 seconds after the epoch, in January 1970, well before the files SetUp
            // has just written.
            const timespec times[2] = {{0, UTIME_OMIT}, {1000000, 0}};
            utimensat(AT_FDCWD, path.c_str(), times, 0);
        }
    }
    // Runs check without root in a child process; its message, when not empty, fails the
    // test.
    static void expect_unprivileged(const std::function<std::string()>& check) {
        // EXPECT_EXIT runs the block in a child, so root is given up there and the parent keeps it
        // for clean-up and later cases. Files that check changes stay changed, but variables it
        // sets are lost to the parent; results have to travel as the returned message.
        EXPECT_EXIT(
            {
                if (!give_up_root()) {
                    // Exit code 2 separates a failed set-up from a failed check, which exits with
                    // 1. The test framework shows the child's stderr when the code is not 0.
                    std::fputs("cannot give up root\n", stderr);
                    std::_Exit(2);
                }
                const std::string failure = check();
                std::fputs(failure.c_str(), stderr);
                std::_Exit(failure.empty() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
    std::string installed_, home_, user_;
    // Used as both the user id and the group id when home is handed over.
    static constexpr uid_t kNobody = 65534;
};

std::string mode_of(const std::string& path) {
    struct stat status;
    // lstat looks at the entry itself, so a link is not followed to its target.
    if (lstat(path.c_str(), &status) != 0) return "absent";
    char text[8];
    // The mask keeps the permission and special bits and drops the file type, giving four octal
    // digits such as "0755"; with the closing zero that is 5 of the 8 bytes.
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    return text;
}

// What the folder holds, by name: each name with its bytes, or "-> target" for a link.
std::string contents_of(const std::string& folder) {
    // A directory is listed in no particular order. The map sorts by name, so expected strings
    // have to list creator, creator.pal, default.pal and fontcmca.dat in that order.
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        entries[entry.path().filename().string()] =
            entry.is_symlink() ? "-> " + std::filesystem::read_symlink(entry.path()).string()
                               : data_label(entry.path().string());
    }
    std::string all;
    // An empty folder gives an empty string, which a test below uses to show that nothing was left
    // behind.
    for (const auto& entry : entries) all += entry.first + "=" + entry.second + "; ";
    return all;
}

// Empty when the values agree, so several results can be added together and one run reports all
// the mismatches.
std::string failure(const std::string& what, const std::string& got, const std::string& wanted) {
    return got == wanted ? std::string()
                         : what + ": got \"" + got + "\", wanted \"" + wanted + "\"\n";
}

const char* const kFreshCopy =
    "creator=title picture v2 ......................; creator.pal=creator.pal v2; "
    "default.pal=default v2; fontcmca.dat=font v2; ";

TEST_F(UserCopy, ReadOnlyInstalledFolderIsCopiedForTheUser) {
    const std::string partial = folder_with("partial", {"fontcmca.dat"});
    expect_unprivileged([&] {
        std::string found, note, report;
        // Checks the premise first: if the installed folder were writable it would be used in
        // place and the copy would not be tested.
        if (!readable_but_not_writable(installed_)) return std::string("not read-only\n");
        if (!find_data_folder({{partial, "TARVELIX_DATA"}, {installed_, "beside the program"}},
                              user_, &found, &note, &report)) {
            return "refused: " + report + "\n";
        }
        // Gathers the checks into one message. The copied files are expected with mode 0644
        // although their sources are 0444, because the game must be able to write them. The data
        // folder itself gets 0755, while the parents made on the way get 0700.
        return failure("folder", found, user_) + failure("copy", contents_of(user_), kFreshCopy) +
               failure("note", note,
                       "TARVELIX_DATA names " + partial +
                           ", which is not used: default.pal missing, creator.pal missing, "
                           "creator missing") +
               failure("mode of tarvelix", mode_of(user_), "0755") +
               failure("mode of share", mode_of(home_ + "/.local/share"), "0700") +
               failure("mode of .local", mode_of(home_ + "/.local"), "0700") +
               failure("mode of a file", mode_of(user_ + "/default.pal"), "0644") +
               failure("problems", data_file_problems(user_).empty() ? "" : "some", "");
    });
}

TEST_F(UserCopy, WhatTheUserHoldsIsKept) {
    struct Case {
        const char* name;
        std::function<void(const std::string& user)> prepare;
        std::string contents;  // of the folder afterwards
        bool noted;            // whether the installed files are named as newer
    };
    // Lies outside .local, so a link to it leads out of the copied folder and it has to be removed
    // separately between cases.
    const std::string elsewhere = home_ + "/elsewhere";
    // A file the user holds is kept and the others are filled in around it. Age alone does not
    // cause a note: the older copy with the same bytes passes silently, while the older one with
    // different bytes is noted. A dangling link is replaced by a real file, but a link to a usable
    // file stays a link.
    const Case cases[] = {
        {"the palette the user changed after the copy",
         [](const std::string& user) { user_file(user + "/default.pal", "mine", false); },
         "creator=title picture v2 ......................; creator.pal=creator.pal v2; "
         "default.pal=mine; fontcmca.dat=font v2; ",
         false},
        {"a whole copy older than the installed files",
         [](const std::string& user) {
             for (const char* name : kDataFiles) user_file(user + "/" + name, "old", true);
         },
         "creator=old; creator.pal=old; default.pal=old; fontcmca.dat=old; ", true},
        {"an older copy of the same bytes",
         [](const std::string& user) {
             for (int i = 0; i < 4; ++i) {
                 user_file(user + "/" + kDataFiles[i], kInstalledBytes[i], true);
             }
         },
         kFreshCopy, false},
        {"a link that leads nowhere in place of the title picture",
         [&](const std::string& user) {
             std::filesystem::create_directories(user);
             std::filesystem::create_symlink(elsewhere, user + "/creator");
         },
         kFreshCopy, false},
        {"a link to a file of the user's elsewhere",
         [&](const std::string& user) {
             test_files::write_file(elsewhere, usable_start("creator") + "linked");
             std::filesystem::create_directories(user);
             std::filesystem::create_symlink(elsewhere, user + "/creator");
         },
         "creator=-> " + elsewhere +
             "; creator.pal=creator.pal v2; default.pal=default v2; fontcmca.dat=font v2; ",
         false},
    };
    for (const Case& c : cases) {
        // Clears what the previous child left on disk; this runs in the parent, before the child
        // starts.
        std::filesystem::remove_all(home_ + "/.local");
        std::filesystem::remove_all(elsewhere);
        expect_unprivileged([&] {
            c.prepare(user_);
            std::string note, error;
            if (!make_user_copy(installed_, user_, &note, &error)) return error + "\n";
            // Shows whether copying wrote through the link. For the dangling link the target must
            // still be absent, and for the good link it must keep its own bytes.
            const std::string linked = std::filesystem::exists(elsewhere)
                                           ? test_files::read_file(elsewhere)
                                           : std::string("absent");
            return failure(c.name, contents_of(user_), c.contents) +
                   failure(std::string(c.name) + ": note", note.empty() ? "none" : note,
                           c.noted ? "the data files in " + installed_ +
                                         " are newer than the copy in " + user_ +
                                         ", which is used as it is: remove that folder to take "
                                         "the newer ones"
                                   : "none") +
                   failure(std::string(c.name) + ": the file elsewhere", linked,
                           c.contents.find("->") != std::string::npos
                               ? usable_start("creator") + "linked"
                               : std::string("absent"));
        });
    }
}

// A refusal must give the right message and leave the right things behind: what the user already
// had stays, and a copy that breaks off midway is taken back.
TEST_F(UserCopy, CopyThatCannotBeMadeOrUsedIsRefused) {
    struct Case {
        const char* name;
        std::function<void(const std::string& user)> prepare;
        std::string error;
        std::string contents;  // of the user's folder afterwards, "absent" when there is none
    };
    const Case cases[] = {
        {"a home that cannot be written", [&](const std::string&) { chmod(home_.c_str(), 0555); },
         "cannot make the data folder " + user_ + ": Permission denied", "absent"},
        {"a file where the folder goes",
         [&](const std::string& user) { user_file(user, "a file", false); },
         "cannot make the data folder " + user_ + ": Not a directory", "a file"},
        {"a folder in place of a palette",
         [](const std::string& user) {
             // The other three files are still copied and the check comes afterwards, so the
             // refusal leaves them in place. The directory shows up with nothing after its name.
             std::filesystem::create_directories(user + "/default.pal");
         },
         "the data files in " + user_ +
             " cannot be used (default.pal is not a file): mend or remove that folder",
         "creator=title picture v2 ......................; creator.pal=creator.pal v2; "
         "default.pal=; fontcmca.dat=font v2; "},
        {"a palette the user made read-only",
         [](const std::string& user) {
             // The user's palette is neither replaced nor made writable; the refusal leaves it to
             // the user to mend.
             user_file(user + "/creator.pal", "mine", false);
             chmod((user + "/creator.pal").c_str(), 0444);
         },
         "the data files in " + user_ +
             " cannot be used (creator.pal not writable (the game opens it for writing)): mend "
             "or remove that folder",
         "creator=title picture v2 ......................; creator.pal=mine; "
         "default.pal=default v2; fontcmca.dat=font v2; "},
        // A file size limit fails the writes as a full disk does: the title picture, copied
        // last, does not fit, and the three files copied before it are taken back.
        {"no room for the title picture",
         [](const std::string&) {
             // The signal's default action would kill the child at the limit. Ignored, the write
             // fails with "File too large" and the code under test gets to handle it.
             std::signal(SIGXFSZ, SIG_IGN);
             // The font is 2016 + 7 = 2023 bytes and fits under 2100, as do the smaller palettes.
             // The title picture is already 2504 bytes without its label and does not. The limit
             // ends with the child.
             const rlimit limit = {2100, 2100};
             setrlimit(RLIMIT_FSIZE, &limit);
         },
         "cannot copy " + installed_ + "/creator into " + user_ + ": File too large", "absent"},
        {"an empty font the user holds",
         [](const std::string& user) {
             std::filesystem::create_directories(user);
             // Written raw so that it is really 0 bytes. It is the user's file, so it is reported
             // and not replaced by the installed font.
             test_files::write_file(user + "/fontcmca.dat", "");
         },
         "the data files in " + user_ +
             " cannot be used (fontcmca.dat is 0 bytes, a font has 2016 bytes): mend or remove "
             "that folder",
         "creator=title picture v2 ......................; creator.pal=creator.pal v2; "
         "default.pal=default v2; fontcmca.dat=; "},
        {"a kept link to a title picture shorter than its header says",
         [&](const std::string& user) {
             // The header says 2 x 2, so 4 + 4 = 8 bytes are needed, and this has 4 + 3 = 7. The
             // link does lead to a file, so it is kept, and the fault shows only when the finished
             // folder is checked.
             test_files::write_file(home_ + "/short",
                                    std::string("\x02\x00\x02\x00\x01\x02\x03", 7));
             std::filesystem::create_directories(user);
             std::filesystem::create_symlink(home_ + "/short", user + "/creator");
         },
         "the data files in " + user_ +
             " cannot be used (creator is 7 bytes, its header promises a 2 x 2 picture in 8 "
             "bytes): mend or remove that folder",
         "creator=-> " + home_ +
             "/short; creator.pal=creator.pal v2; default.pal=default v2; fontcmca.dat=font v2; "},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(home_ + "/.local");
        // Undoes the 0555 of the first case, which would otherwise make the later ones fail for
        // the wrong reason.
        chmod(home_.c_str(), 0755);
        expect_unprivileged([&] {
            c.prepare(user_);
            std::string note, error;
            if (make_user_copy(installed_, user_, &note, &error)) {
                return std::string(c.name) + ": the copy was made\n";
            }
            struct stat status;
            // The user's path may end up as nothing, a folder or a plain file, and each is turned
            // into a comparable string. The test for nothing comes first because status is filled
            // in only when lstat succeeds.
            const std::string contents = lstat(user_.c_str(), &status) != 0 ? "absent"
                                         : S_ISDIR(status.st_mode)          ? contents_of(user_)
                                                                   : test_files::read_file(user_);
            return failure(c.name, error, c.error) +
                   failure(std::string(c.name) + ": left", contents, c.contents);
        });
    }
}

// Before, the folders made up to the one whose name was too long were left behind.
TEST_F(UserCopy, AFolderThatCannotBeMadeLeavesNoNewFolders) {
    // Each round adds 201 characters until the path is longer than PATH_MAX. The single names of
    // 200 stay within the usual limit of 255, so it is the length of the whole path that fails,
    // after some folders could already have been made.
    std::string user = home_;
    while (user.size() <= PATH_MAX) user += "/" + std::string(200, 'd');
    std::string note, error;
    EXPECT_FALSE(make_user_copy(installed_, user, &note, &error));
    EXPECT_NE(error.find("File name too long"), std::string::npos) << error;
    // All folders made on the way must be gone again, while home itself remains.
    EXPECT_EQ(contents_of(home_), "");
}

TEST_F(UserCopy, ReadOnlyFolderWithoutAHomeIsRefused) {
    // Root could write the installed files and the folder would be used in place, so this case
    // needs the unprivileged child.
    expect_unprivileged([&] {
        std::string found, note, report;
        // The installed folder is complete but read-only, and the empty user folder leaves nowhere
        // for a copy. The report then gives that reason instead of the usual list of places
        // searched.
        if (find_data_folder({{installed_, "beside the program"}}, "", &found, &note, &report)) {
            return "used " + found + "\n";
        }
        return failure("report", report,
                       "the data files in " + installed_ +
                           " cannot be opened for writing, and neither XDG_DATA_HOME nor HOME "
                           "names a folder to copy them into: set TARVELIX_DATA to a folder of "
                           "your own that holds them");
    });
}

}  // namespace
}  // namespace frontend
