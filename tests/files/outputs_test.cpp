// The output rule: which names are one file, the first clash named, and the escaping of
// quoted input in messages.
#include "files/outputs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "files/shown_text.h"
#include "support/file_bytes.h"

namespace tarvelix::files {
namespace {

// Checks which paths count as one file, how a clash between outputs and inputs is reported, and
// how quoted text is escaped. For each path test the fixture builds a new folder in which a can
// also be reached by a hard link and a symbolic link, beside a separate file b and an empty sub,
// and removes it afterwards. The escaping test needs no files and runs without the fixture.
class Outputs : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the folder's real name over the X's, so the pattern has to be a writable
        // array.
        char scratch[] = "/tmp/tarvelix-outputs-XXXXXX";
        ASSERT_NE(mkdtemp(scratch), nullptr);
        dir_ = scratch;
        std::filesystem::create_directory(dir_ + "/sub");
        test_files::write_file(dir_ + "/a", "a");
        test_files::write_file(dir_ + "/b", "b");
        ASSERT_EQ(link((dir_ + "/a").c_str(), (dir_ + "/hard").c_str()), 0);
        // The relative target is looked up from the link's own folder, whatever the current
        // directory is.
        ASSERT_EQ(symlink("a", (dir_ + "/soft").c_str()), 0);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string dir_;
};

TEST_F(Outputs, NamesOfOneFileAreTheSameWhateverLeadsThere) {
    // Names with no file yet count too: new and sub/../new would become one file. /dev/null does
    // not clash even with itself, so several outputs may go there.
    const struct {
        std::string a, b;
        bool same;
    } cases[] = {
        {dir_ + "/a", dir_ + "/a", true},          {dir_ + "/a", dir_ + "/sub/../a", true},
        {dir_ + "/a", dir_ + "/hard", true},       {dir_ + "/a", dir_ + "/soft", true},
        {dir_ + "/a", dir_ + "/b", false},         {dir_ + "/new", dir_ + "/sub/../new", true},
        {dir_ + "/new", dir_ + "/sub/new", false}, {dir_ + "/new", dir_ + "/a", false},
        {"/dev/null", "/dev/null", false},
    };
    for (const auto& c : cases) EXPECT_EQ(same_file(c.a, c.b), c.same) << c.a << " " << c.b;
}

TEST_F(Outputs, TheFirstClashIsNamedWithTheRolesOfBothFiles) {
    const std::vector<NamedFile> inputs = {{"--keys", dir_ + "/a"}};
    EXPECT_EQ(output_clash(inputs, {{"--trace", dir_ + "/b"}, {"--shot", "/dev/null"}}), "");
    EXPECT_EQ(output_clash(inputs, {{"--trace", dir_ + "/b"}, {"--shot", dir_ + "/hard"}}),
              "--shot " + dir_ + "/hard is the same file as --keys " + dir_ +
                  "/a, which it would overwrite");
    EXPECT_EQ(output_clash(inputs, {{"--trace", dir_ + "/new"}, {"--shot", dir_ + "/./new"}}),
              "--shot " + dir_ + "/./new is the same file as --trace " + dir_ + "/new");
    EXPECT_EQ(output_clash(inputs, {{"--shot", "/dev/null"}, {"--trace", "/dev/null"}}), "");
}

TEST(ShownText, BytesATerminalWouldActOnOrHideAreWrittenOut) {
    // Invalid UTF-8 such as the overlong C0 AF is written byte by byte, the valid C2 9B as its
    // code point 009B. Literals are split before a digit because the hex escape would swallow it.
    const struct {
        std::string text, shown;
    } cases[] = {
        {"plain text, two lines\n\tand a tab", "plain text, two lines\n\tand a tab"},
        {"\x1b]0;PWNED\x07\x1b[2J", "\\x1b]0;PWNED\\x07\\x1b[2J"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"\r\x7f", "\\x0d\\x7f"},
        {"\xEF\xBB\xBF"
         "1",
         "\\u{FEFF}1"},
        {"\xC2\x9B"
         "2J",
         "\\u{009B}2J"},
        {"left\xE2\x80\xAEright", "left\\u{202E}right"},
        {"\xC3\xA4 \xE2\x82\xAC \xF0\x9F\x98\x80", "\xC3\xA4 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"\xFF\xC3", "\\xff\\xc3"},
        {"\xC0\xAF", "\\xc0\\xaf"},
        {"\xED\xA0\x80", "\\xed\\xa0\\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(shown_text(c.text), c.shown) << c.shown;
}

}  // namespace
}  // namespace tarvelix::files
