// How the loaders and savers report a failure: file_error() names it, whatever the routine,
// while Vesa.errormsg and the results keep what the game's report and its callers rely on.
// Before, a short palette or font, an image file of another kind, a missing compressed
// screen and a save into a missing folder all passed for success.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "display/allocation.h"
#include "support/headless_fixture.h"
#include "tarvelix/tarvelix.h"

using namespace tarvelix;

namespace {

// The scratch file of the test running: the tests run side by side in one folder.
std::string scratch_name() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name() + ".scratch";
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}
constexpr const char* kMissingFolder = "file_errors.no_such_folder/screen.mca";

void write_file(const std::string& bytes) {
    std::ofstream(scratch_name(), std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A compressed screen of width x height, the palette zero, the picture in runs of 255 of
// colour 5; runs_missing leaves that many runs out at the end.
std::string compressed_screen(int width, int height, int runs_missing = 0) {
    std::string bytes = {static_cast<char>(width & 0xFF), static_cast<char>(width >> 8),
                         static_cast<char>(height & 0xFF), static_cast<char>(height >> 8)};
    bytes.append(kPaletteSize, '\0');
    const int runs = (width * height + 254) / 255 - runs_missing;
    for (int i = 0; i < runs; ++i) bytes += std::string{'\5', static_cast<char>(255)};
    return bytes;
}

void* no_memory(std::size_t) {
    return nullptr;
}

struct Case {
    const char* name;
    void (*prepare)();  // writes the scratch file (or sets up the failure)
    void (*run)();      // the loader or saver under test
    const char* error;  // what file_error() then says; null: success
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

const Case kCases[] = {
    {"palette_missing", [] {}, [] { load_pal("file_errors.missing"); },
     "LOAD_PAL: the file cannot be opened for reading and writing"},
    {"palette_of_three_bytes", [] { write_file("abc"); }, [] { load_pal(scratch_name().c_str()); },
     "LOAD_PAL: the file holds fewer than 768 bytes"},
    {"palette_whole", [] { write_file(std::string(768, '\1')); },
     [] { load_pal(scratch_name().c_str()); }, nullptr},
    {"font_missing", [] {}, [] { loadtext("file_errors.missing"); },
     "LOADTEXT: the file cannot be opened"},
    {"font_short", [] { write_file(std::string(100, '\1')); },
     [] { loadtext(scratch_name().c_str()); },
     "LOADTEXT: the file holds fewer than the font's 2016 bytes"},
    {"font_whole", [] { write_file(std::string(2016, '\1')); },
     [] { loadtext(scratch_name().c_str()); }, nullptr},
    {"image_missing", [] {}, [] { load_obj(1, "file_errors.missing"); },
     "LOAD_OBJ: the file cannot be opened for reading and writing"},
    // A text file read as an image: "ro" and "ot" claim 28530 x 29807 pixels.
    {"image_of_text", [] { write_file("root:x:0:0:root:/root:/bin/bash\n"); },
     [] { load_obj(1, scratch_name().c_str()); },
     "LOAD_OBJ: the file holds fewer pixels than its header claims"},
    {"image_without_header", [] { write_file("\2\0"); },
     [] { load_obj(1, scratch_name().c_str()); },
     "LOAD_OBJ: the file is shorter than its 4-byte header"},
    {"image_into_no_slot", [] { write_file(std::string("\1\0\1\0\7", 5)); },
     [] { load_obj(kObjectSlots, scratch_name().c_str()); },
     "LOAD_OBJ: the slot lies outside 0 to 999"},
    {"image_out_of_memory", [] { write_file(std::string("\1\0\1\0\7", 5)); },
     [] {
         allocation_hook = no_memory;
         load_obj(1, scratch_name().c_str());
         allocation_hook = nullptr;
     },
     "LOAD_OBJ: out of memory for the image"},
    {"image_whole", [] { write_file(std::string("\2\0\1\0\7\7", 6)); },
     [] { load_obj(1, scratch_name().c_str()); }, nullptr},
    {"screen_saved_into_a_missing_folder", [] {}, [] { save_mca_lfb(kMissingFolder); },
     "SAVE_MCA_LFB: the file cannot be opened or created"},
    {"screen_saved", [] {}, [] { save_mca_lfb(scratch_name().c_str()); }, nullptr},
    {"screen_missing", [] {}, [] { load_mca_lfb("file_errors.missing"); },
     "LOAD_MCA_LFB: the file cannot be opened"},
    {"screen_without_head", [] { write_file(std::string(10, '\0')); },
     [] { load_mca_lfb(scratch_name().c_str()); },
     "LOAD_MCA_LFB: the file is shorter than its 772-byte head"},
    {"screen_of_another_mode", [] { write_file(compressed_screen(320, 200)); },
     [] { load_mca_lfb(scratch_name().c_str()); },
     "LOAD_MCA_LFB: the file's picture size is not the mode's"},
    {"screen_cut_short", [] { write_file(compressed_screen(640, 480, 1)); },
     [] { load_mca_lfb(scratch_name().c_str()); },
     "LOAD_MCA_LFB: the runs end before the picture is covered"},
    {"screen_out_of_memory", [] { write_file(compressed_screen(640, 480)); },
     [] {
         allocation_hook = no_memory;
         load_mca_lfb(scratch_name().c_str());
         allocation_hook = nullptr;
     },
     "LOAD_MCA_LFB: out of memory for the file"},
    {"screen_whole", [] { write_file(compressed_screen(640, 480)); },
     [] { load_mca_lfb(scratch_name().c_str()); }, nullptr},
};

class FileErrors : public HeadlessTest, public ::testing::WithParamInterface<Case> {
  protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        init(1);
    }
    void TearDown() override { std::remove(scratch_name().c_str()); }
};

void expect_file_error(const char* expected) {
    if (expected == nullptr) {
        EXPECT_EQ(file_error(), nullptr) << file_error();
    } else {
        EXPECT_STREQ(file_error(), expected);
    }
}

TEST_P(FileErrors, FileErrorNamesTheFailure) {
    GetParam().prepare();
    GetParam().run();
    expect_file_error(GetParam().error);
}

// Each call forgets the failure before it: after a failure, every call reads as on its own.
TEST_P(FileErrors, AnEarlierFailureIsForgotten) {
    load_pal("file_errors.missing");
    ASSERT_NE(file_error(), nullptr);
    GetParam().prepare();
    GetParam().run();
    expect_file_error(GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Loaders, FileErrors, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What the routines gave before stays: the game prints Vesa.errormsg at exit, and its
// report of a missing font or a short palette must not change.
TEST_F(HeadlessTest, TheOldReportsStay) {
    init(1);
    EXPECT_EQ(loadtext("file_errors.missing"), 1);
    write_file("abc");
    load_pal(scratch_name().c_str());
    load_mca_lfb("file_errors.missing");
    save_mca_lfb(kMissingFolder);
    EXPECT_STREQ(Vesa.errormsg, "NO ERRORS");
    load_pal("file_errors.missing");
    EXPECT_STREQ(Vesa.errormsg, "LOAD_PAL FILEERROR");
    load_obj(1, "file_errors.missing");
    EXPECT_STREQ(Vesa.errormsg, "LOAD_OBJ FILEERROR");
    std::remove(scratch_name().c_str());
}

// A short palette still sets the entries it holds, and a text file still loads as the
// image its header says, cut to the bytes it holds.
TEST_F(HeadlessTest, WhatAShortFileHoldsIsStillTaken) {
    init(1);
    write_file(std::string("\1\2\3", 3));
    load_pal(scratch_name().c_str());
    EXPECT_EQ(Vesa.rgb[0], 1);
    EXPECT_EQ(Vesa.rgb[2], 3);
    write_file("root:x:0:0:root:/root:/bin/bash\n");
    load_obj(1, scratch_name().c_str());
    ASSERT_NE(obj[1], nullptr);
    EXPECT_EQ(obj[1][0] | obj[1][1] << 8, 28530);
    EXPECT_EQ(obj[1][2] | obj[1][3] << 8, 29807);
    std::remove(scratch_name().c_str());
}

// A write that fails (the file may grow no larger than 1000 bytes here) is reported once.
TEST_F(HeadlessTest, ASaveWhoseWriteFailsSaysSo) {
    init(1);
    for (int i = 0; i < kBufferSize; ++i) Vesa.buffert[i] = static_cast<std::uint8_t>(i * 7);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit small = before;
    small.rlim_cur = 1000;
    const auto old_handler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    save_mca_lfb(scratch_name().c_str());
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, old_handler);
    EXPECT_STREQ(file_error(), "SAVE_MCA_LFB: a write failed (the disk full, say)");
    std::remove(scratch_name().c_str());
}

// fill with a byte colour is the library's, also where std::fill is visible unqualified.
TEST_F(HeadlessTest, FillWithAByteColourAfterUsingNamespaceStd) {
    using namespace std;
    init(1);
    cls(0);
    const std::uint8_t colour = 9;
    EXPECT_EQ(fill(10, 10, colour), 0);
    EXPECT_EQ(getpixel(639, 479), 9);
    const unsigned wide = 0x10C;  // the low 8 bits: 12
    EXPECT_EQ(fill(10, 10, wide), 0);
    EXPECT_EQ(getpixel(0, 0), 12);
}

// GETIMAGE is _GETIMAGE under a name a program may use.
TEST_F(HeadlessTest, GetimageCapturesAsTheOldName) {
    init(1);
    for (int i = 0; i < kBufferSize; ++i) Vesa.buffert[i] = static_cast<std::uint8_t>(i * 3);
    std::vector<std::uint8_t> old_name(4 + 6 * 5), new_name(4 + 6 * 5);
    _GETIMAGE(7, 9, 12, 13, old_name.data(), old_name.size());
    GETIMAGE(7, 9, 12, 13, new_name.data(), new_name.size());
    EXPECT_EQ(new_name, old_name);
    EXPECT_EQ(new_name[0], 6);
    EXPECT_EQ(new_name[4], Vesa.buffert[9 * 640 + 7]);
}

}  // namespace
