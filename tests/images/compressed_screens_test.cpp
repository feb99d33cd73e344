// Compressed full-screen images: the exact bytes of saved files, round trips in every
// mode, and loading files that do not fit.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "display/allocation.h"
#include "scratch_files.h"
#include "support/headless_fixture.h"
#include "support/picture_check.h"
#include "support/unprivileged.h"
#include "tarvelix/headless.h"
#include "tarvelix/tarvelix.h"

using namespace tarvelix;

namespace {

using bytes = std::vector<std::uint8_t>;

// Four size bytes and 768 palette bytes, so the runs begin at offset 772.
constexpr int kHead = 772;
constexpr int kPixels320 = 320 * 200;

// One stored pair of the format. count is an int for easy writing in tests, but append_runs stores
// it in a single byte, so it has to stay within 0 to 255.
struct run {
    std::uint8_t colour;
    int count;
};

// A palette whose components are all valid: byte i holds (i * step + offset) mod 64.
bytes palette_table(int step, int offset) {
    // With step 5 and offset 4 the table starts 4, 9, 14, and byte 12 wraps to 0 because 64 mod 64
    // is 0. Tests use different steps or offsets for the saved and the current palette, so that a
    // mix-up of the two shows.
    bytes table(kPaletteSize);
    for (int i = 0; i < kPaletteSize; ++i)
        table[i] = static_cast<std::uint8_t>((i * step + offset) % 64);
    return table;
}

// The head of a file of a width x height screen with the given 768-byte palette.
bytes file_head(int width, int height, const std::uint8_t* palette) {
    bytes out(kHead);
    // Both sizes are stored low byte first: 320 is 0x140 and gives 0x40, 0x01; 200 gives 0xC8,
    // 0x00.
    out[0] = static_cast<std::uint8_t>(width & 0xFF);
    out[1] = static_cast<std::uint8_t>(width >> 8);
    out[2] = static_cast<std::uint8_t>(height & 0xFF);
    out[3] = static_cast<std::uint8_t>(height >> 8);
    std::memcpy(out.data() + 4, palette, kPaletteSize);
    return out;
}

// Shared ground for the tests below: start sets a mode and a known palette, name hands out file
// names and notes them in files_, and the static readers copy the library's state into vectors
// that can be compared whole.
class CompressedScreens : public HeadlessTest {
  protected:
    // A name that was never created, or is listed twice, only makes std::remove fail, and that
    // result is ignored.
    void TearDown() override {
        for (const auto& name : files_) std::remove(name.c_str());
    }

    // Sets mode index mode and a palette of its own.
    static void start(int mode) {
        // A failed ASSERT here leaves start only, not the test that called it. The macro needs a
        // function returning void.
        ASSERT_EQ(init(static_cast<std::uint8_t>(mode)), 0);
        // The offset is the mode number, so each mode gets a different palette. The test with
        // files of another size relies on this to notice a palette that was taken from the file.
        auto table = palette_table(5, mode);
        setpal(reinterpret_cast<std::uintptr_t>(table.data()));
    }

    // A file name of this test's own (tests run side by side in one folder), removed at
    // the end of the test.
    std::string name(const std::string& file) {
        const std::string unique = unique_name(file);
        // Noted before the file exists, so it is also removed when a later assertion ends the test
        // early.
        files_.push_back(unique);
        // Saving over a longer file keeps the old tail, so a leftover from an earlier run would
        // spoil the comparisons of exact bytes.
        std::remove(unique.c_str());
        return unique;
    }

    // Saves a 320 x 200 screen of one colour in a file of this test's own; its name.
    std::string save_single_colour(const std::string& file, std::uint8_t colour) {
        start(4);
        // Must follow start: mode 4 is the 320 x 200 mode whose picture fills exactly these 64000
        // bytes. The caller is left in mode 4 with the palette of start(4).
        std::memset(Vesa.buffert, colour, kPixels320);
        const std::string saved = name(file);
        save_mca_lfb(saved.c_str());
        return saved;
    }

    std::string write_file(const std::string& file, const bytes& content) {
        const std::string unique = name(file);
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before its name is handed to a loader.
        std::ofstream(unique, std::ios::binary)
            .write(reinterpret_cast<const char*>(content.data()),
                   static_cast<std::streamsize>(content.size()));
        return unique;
    }

    // A file that cannot be opened comes back as an empty vector, which then fails the comparison
    // with the expected bytes.
    static bytes read_file(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The head of a file of a width x height screen and the current palette copy.
    static bytes head(int width, int height) { return file_head(width, height, Vesa.rgb); }

    // Does no splitting of its own: a stretch longer than 255 pixels has to be passed as several
    // runs.
    static void append_runs(bytes& out, const std::vector<run>& runs) {
        for (const auto& r : runs) {
            out.push_back(r.colour);
            out.push_back(static_cast<std::uint8_t>(r.count));
        }
    }

    // Copies the whole buffer, not just the visible picture, so that a write past the picture's
    // end is noticed too.
    static bytes buffer() { return bytes(Vesa.buffert, Vesa.buffert + kBufferSize); }
    // The colour registers of the headless display, as opposed to the library's own copy in
    // Vesa.rgb. Tests compare both, since one could change without the other.
    static bytes registers() {
        return bytes(tarvelix::headless::colour_registers(),
                     tarvelix::headless::colour_registers() + kPaletteSize);
    }
    static bytes rgb() { return bytes(Vesa.rgb, Vesa.rgb + kPaletteSize); }

    std::vector<std::string> files_;
};

// 64000 pixels are 250 runs of 255 (63750) and one of 250. That makes 251 pairs, or 502 bytes
// after the head, 1274 in all.
TEST_F(CompressedScreens, SingleColourScreenIsRunsOf255AndTheRest) {
    const std::string file = save_single_colour("single.mca", 9);
    // Built afresh rather than read from Vesa.rgb, so the saved palette is checked against what
    // start(4) set and not against the library's own copy.
    const bytes palette = palette_table(5, 4);
    bytes expected = file_head(320, 200, palette.data());
    append_runs(expected, std::vector<run>(250, run{9, 255}));
    append_runs(expected, {{9, 250}});
    ASSERT_EQ(expected.size(), 772u + 2 * 251);
    EXPECT_EQ(read_file(file), expected);
}

// Pixels alternating between colours 1 and 2, with one stretch of colour 7.
struct Stretch {
    const char* name;
    // start is an index into the buffer, not a column, so a stretch may cross a row end. The
    // counts have to add up to length.
    int start, length;
    std::vector<int> counts;  // the runs the stretch is stored as
};

// GoogleTest finds this overload by the argument's type and prints the case name instead of the
// raw bytes of the struct.
void PrintTo(const Stretch& s, std::ostream* os) {
    *os << s.name;
}

class SavedRuns : public CompressedScreens, public ::testing::WithParamInterface<Stretch> {};

TEST_P(SavedRuns, StoreTheBufferInItsOrder) {
    const Stretch& s = GetParam();
    start(4);
    // No two neighbours are equal, so each pixel outside the stretch must be stored as a run of 1.
    // Colour 7 occurs nowhere else, which keeps the stretch from merging with its surroundings.
    for (int i = 0; i < kPixels320; ++i) Vesa.buffert[i] = i % 2 == 0 ? 1 : 2;
    std::memset(Vesa.buffert + s.start, 7, s.length);
    const std::string file = name("runs.mca");
    save_mca_lfb(file.c_str());

    bytes expected = head(320, 200);
    for (int i = 0; i < s.start; ++i) append_runs(expected, {{Vesa.buffert[i], 1}});
    for (const int count : s.counts) append_runs(expected, {{7, count}});
    for (int i = s.start + s.length; i < kPixels320; ++i)
        append_runs(expected, {{Vesa.buffert[i], 1}});
    EXPECT_EQ(read_file(file), expected);
}

// The cases sit on the limits of a run. Pixels 317 to 321 span the end of row 0 at 319 and still
// form one run of 5. A stretch of 255 fits one run, while 256 needs 255 and 1. The last case
// starts at 63700 and ends with the picture, so its final run of 45 has to be written without a
// following colour to end it.
INSTANTIATE_TEST_SUITE_P(Stretches, SavedRuns,
                         ::testing::Values(Stretch{"NoTwoNeighboursEqual", 0, 0, {}},
                                           Stretch{"AcrossARowEnd", 317, 5, {5}},
                                           Stretch{"SixHundredPixels", 1000, 600, {255, 255, 90}},
                                           Stretch{"Exactly255", 500, 255, {255}},
                                           Stretch{"Exactly256", 500, 256, {255, 1}},
                                           Stretch{"AtTheStart", 0, 3, {3}},
                                           Stretch{"AtTheEnd", kPixels320 - 300, 300, {255, 45}}),
                         [](const ::testing::TestParamInfo<Stretch>& info) {
                             // Becomes the last part of the test's name, so the case names must be
                             // unique and made of letters, digits or underscores.
                             return std::string(info.param.name);
                         });

class RoundTrip : public CompressedScreens, public ::testing::WithParamInterface<int> {};

TEST_P(RoundTrip, GivesBackThePictureAndThePalette) {
    start(GetParam());
    // Runs of random colours and lengths of 1 to 600, from a fixed generator.
    std::uint32_t seed = 12345;
    // The unsigned 32-bit product wraps around, which is well defined, so each run of the test
    // draws the same picture. The shift keeps the upper 16 bits.
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int offset = 0; offset < Vesa.bufsize;) {
        // The last run is cut to what is left, so the fill ends exactly at bufsize. Lengths above
        // 255 make the saver split runs.
        const int length = std::min<int>(1 + next() % 600, Vesa.bufsize - offset);
        std::memset(Vesa.buffert + offset, next() & 0xFF, length);
        offset += length;
    }
    const bytes picture(Vesa.buffert, Vesa.buffert + Vesa.bufsize);
    const bytes palette = rgb();
    const std::string file = name("round.mca");
    save_mca_lfb(file.c_str());

    // Both picture and palette are replaced before loading, otherwise a load that did nothing
    // would pass. The 0x55 also marks the bytes past the picture, which must survive the load.
    std::memset(Vesa.buffert, 0x55, kBufferSize);
    auto other = palette_table(3, 1);
    setpal(reinterpret_cast<std::uintptr_t>(other.data()));
    load_mca_lfb(file.c_str());
    EXPECT_TRUE(pictures_equal(Vesa.buffert, picture.data(), Vesa.xsize, Vesa.ysize));
    for (int i = Vesa.bufsize; i < kBufferSize; ++i)
        ASSERT_EQ(Vesa.buffert[i], 0x55) << "byte " << i << " lies past the picture";
    EXPECT_EQ(rgb(), palette);
    EXPECT_EQ(registers(), palette);
}

INSTANTIATE_TEST_SUITE_P(EveryMode, RoundTrip, ::testing::Values(0, 1, 2, 3, 4));

TEST_F(CompressedScreens, FileOfAnotherPictureSizeChangesNothing) {
    // Modes 0 and 1 are both 640 wide and differ only in height (400 and 480), so comparing widths
    // alone would not be enough to refuse the file.
    const int pairs[][2] = {{1, 2}, {1, 0}, {0, 1}, {4, 3}};
    for (const auto& pair : pairs) {
        start(pair[0]);
        std::memset(Vesa.buffert, 3, kBufferSize);
        const std::string file = name("other.mca");
        save_mca_lfb(file.c_str());
        start(pair[1]);
        std::memset(Vesa.buffert, 4, kBufferSize);
        // Taken after the second start, whose palette differs from the one in the file, so a
        // palette loaded from the refused file would show.
        const bytes palette = registers();
        load_mca_lfb(file.c_str());
        EXPECT_EQ(buffer(), bytes(kBufferSize, 4)) << pair[0] << " -> " << pair[1];
        EXPECT_EQ(registers(), palette) << pair[0] << " -> " << pair[1];
        EXPECT_EQ(rgb(), palette) << pair[0] << " -> " << pair[1];
    }
}

TEST_F(CompressedScreens, SetpalOtherThan1KeepsThePalette) {
    for (const std::uint8_t flag : {0, 2, 255}) {
        const std::string file = save_single_colour("keep.mca", 6);
        std::memset(Vesa.buffert, 0, kBufferSize);
        auto other = palette_table(3, 1);
        setpal(reinterpret_cast<std::uintptr_t>(other.data()));
        // Set after the save and just before the load. The pixels must still arrive; only the
        // palette of the file is ignored.
        Vesa.setpal = flag;
        load_mca_lfb(file.c_str());
        EXPECT_EQ(bytes(Vesa.buffert, Vesa.buffert + kPixels320), bytes(kPixels320, 6))
            << int(flag);
        EXPECT_EQ(registers(), other) << int(flag);
        EXPECT_EQ(rgb(), other) << int(flag);
    }
}

TEST_F(CompressedScreens, SavingOverALongerFileKeepsItsLengthAndStillLoads) {
    start(4);
    // Longer than the 1274 bytes the save writes, so the old 0xEE bytes remain behind the new
    // runs.
    const std::string path = write_file("long.mca", bytes(200000, 0xEE));
    std::memset(Vesa.buffert, 9, kPixels320);
    save_mca_lfb(path.c_str());
    const bytes file = read_file(path);
    ASSERT_EQ(file.size(), 200000u);
    bytes expected = head(320, 200);
    append_runs(expected, std::vector<run>(250, run{9, 255}));
    append_runs(expected, {{9, 250}});
    EXPECT_EQ(bytes(file.begin(), file.begin() + expected.size()), expected);
    EXPECT_EQ(bytes(file.begin() + expected.size(), file.end()),
              bytes(200000 - expected.size(), 0xEE));

    std::memset(Vesa.buffert, 0, kBufferSize);
    load_mca_lfb(path.c_str());
    // Only the picture may turn to 9. The leftover pairs of 0xEE behind the last run must not be
    // drawn past pixel 64000.
    EXPECT_EQ(buffer(), [] {
        bytes b(kBufferSize, 0);
        std::fill(b.begin(), b.begin() + kPixels320, 9);
        return b;
    }());
}

TEST_F(CompressedScreens, FilesWithoutTheirWholeHeadChangeNothing) {
    start(4);
    bytes full = head(320, 200);
    append_runs(full, {{5, 100}});
    // Nothing at all, half a width, the sizes without a palette, and one byte less than the whole
    // head. The size in the last two matches the screen, so it alone must not start a load.
    for (const std::size_t length : {0, 1, 4, 771}) {
        std::memset(Vesa.buffert, 3, kBufferSize);
        const bytes palette = registers();
        load_mca_lfb(write_file("short.mca", bytes(full.begin(), full.begin() + length)).c_str());
        EXPECT_EQ(buffer(), bytes(kBufferSize, 3)) << length;
        EXPECT_EQ(registers(), palette) << length;
    }
}

TEST_F(CompressedScreens, RunsThatEndEarlyLeaveTheRestAsItWas) {
    start(4);
    auto table = palette_table(7, 2);
    bytes file = file_head(320, 200, table.data());
    // The run of 0 draws nothing and does not move the position, so colour 7 follows directly at
    // pixels 10 to 12.
    append_runs(file, {{5, 10}, {6, 0}, {7, 3}});
    file.push_back(8);  // a colour without its count
    std::memset(Vesa.buffert, 3, kBufferSize);
    load_mca_lfb(write_file("early.mca", file).c_str());

    bytes expected(kBufferSize, 3);
    std::fill(expected.begin(), expected.begin() + 10, 5);
    std::fill(expected.begin() + 10, expected.begin() + 13, 7);
    EXPECT_EQ(buffer(), expected);
    EXPECT_EQ(registers(), table) << "the head was whole, so the palette is taken";
}

TEST_F(CompressedScreens, RunsPastThePictureAreCutAtItsEnd) {
    start(4);
    bytes file = head(320, 200);
    append_runs(file, std::vector<run>(250, run{1, 255}));  // 63750 pixels
    // 250 pixels are left for the run of 255, so its last 5 are cut, and the run of colour 3 lies
    // wholly past the end.
    append_runs(file, {{2, 255}, {3, 10}});
    std::memset(Vesa.buffert, 0x55, kBufferSize);
    load_mca_lfb(write_file("past.mca", file).c_str());

    bytes expected(kBufferSize, 0x55);
    std::fill(expected.begin(), expected.begin() + 63750, 1);
    std::fill(expected.begin() + 63750, expected.begin() + kPixels320, 2);
    EXPECT_EQ(buffer(), expected);
}

TEST_F(CompressedScreens, LoadThatCannotAllocateOrOpenChangesNothing) {
    const std::string file = save_single_colour("alloc.mca", 9);
    std::memset(Vesa.buffert, 3, kBufferSize);
    auto other = palette_table(3, 1);
    setpal(reinterpret_cast<std::uintptr_t>(other.data()));

    // Set only after the file was saved, and cleared before the next loads, so that those fail at
    // opening and not for lack of memory.
    allocation_hook = [](std::size_t) -> void* { return nullptr; };
    load_mca_lfb(file.c_str());
    allocation_hook = nullptr;
    load_mca_lfb("no-such-screen.mca");
    load_mca_lfb(".");
    EXPECT_EQ(buffer(), bytes(kBufferSize, 3));
    EXPECT_EQ(registers(), other);
}

TEST_F(CompressedScreens, SaveThatCannotOpenWritesNothing) {
    start(4);
    save_mca_lfb("no-such-folder/screen.mca");
    save_mca_lfb(".");
    std::ifstream in("no-such-folder/screen.mca");
    EXPECT_FALSE(in.good());
}

// Loading only reads: a write-protected screen still loads. Root opens it for writing all
// the same, so the check runs in a child that has given up root.
TEST_F(CompressedScreens, WriteProtectedScreenStillLoads) {
    const std::string file = save_single_colour("protected.mca", 9);
    // Comes after the save, which needs to write the file.
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    std::memset(Vesa.buffert, 3, kBufferSize);
    // The statement runs in a child process, so the parent keeps its rights and its buffer. Exit
    // code 2 means the setting could not be arranged, 1 that the picture did not load, and 0 that
    // its first and last pixel arrived.
    EXPECT_EXIT(
        {
            if (!give_up_root() || access(file.c_str(), R_OK) != 0) std::_Exit(2);
            load_mca_lfb(file.c_str());
            std::_Exit(Vesa.buffert[0] == 9 && Vesa.buffert[kPixels320 - 1] == 9 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(CompressedScreens, SaveCreatesAnOrdinaryFileForEveryone) {
    start(4);
    // The umask belongs to the whole process. It is fixed here so the result does not depend on
    // who runs the test, and put back before an assertion can return.
    const mode_t mask = umask(022);
    const std::string file = name("new.mca");
    save_mca_lfb(file.c_str());
    umask(mask);
    struct stat status {};
    ASSERT_EQ(stat(file.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0644u) << "0666 less the umask";
}

}  // namespace
