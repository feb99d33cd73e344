// The image table: slots, image files, and putimage's clipping at all four edges.
#include "images/objects.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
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

constexpr std::uint8_t kBackground = 0xFF;  // no image pixel has this colour
// Counts rows in the whole buffer, not the 400 visible ones, so comparisons also catch pixels
// drawn below the screen. The division drops a last partial row.
constexpr int kBufferRows = kBufferSize / 640;

// Pixel (i, j) of a test image: differs from its neighbours in both directions, so a
// row drawn from the wrong source offset shows. Pixel (0, 0) is colour 0.
std::uint8_t image_pixel(int i, int j) {
    // The remainder is at most 250, so kBackground (255) cannot occur. One step right adds 7 and
    // one step down adds 13, both modulo 251; pixel (1, 1) is 20.
    return static_cast<std::uint8_t>((i * 7 + j * 13) % 251);
}

// pixel_bytes is separate from width * height so that a file can hold less than its header claims:
// 35 bytes for a 10 x 10 image are three rows and five pixels. Width may be 0 only together with
// no pixel bytes, since the loop divides by it.
std::vector<std::uint8_t> image_file_bytes(int width, int height, std::size_t pixel_bytes) {
    std::vector<std::uint8_t> bytes(4 + pixel_bytes);
    bytes[0] = static_cast<std::uint8_t>(width & 0xFF);
    bytes[1] = static_cast<std::uint8_t>(width >> 8);
    bytes[2] = static_cast<std::uint8_t>(height & 0xFF);
    bytes[3] = static_cast<std::uint8_t>(height >> 8);
    for (std::size_t k = 0; k < pixel_bytes; ++k)
        bytes[4 + k] = image_pixel(static_cast<int>(k % width), static_cast<int>(k / width));
    return bytes;
}

// The picture after drawing the first rows of a width x height image at (x1, y1) into
// a screen of xsize x ysize filled with kBackground: every pixel that lands on the
// screen, taken one by one.
std::vector<std::uint8_t> expected_picture(long long x1, long long y1, int width, int rows,
                                           int xsize, int ysize) {
    // Covers the buffer's whole rows, also those below ysize, which stay background and so must be
    // untouched in the real buffer.
    auto picture = blank_picture(xsize, kBufferSize / xsize, kBackground);
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < width; ++i) {
            // The corner is long long, so a corner at INT_MAX plus a column or row does not
            // overflow.
            const long long x = x1 + i, y = y1 + j;
            if (x >= 0 && x < xsize && y >= 0 && y < ysize)
                picture[static_cast<std::size_t>(y * xsize + x)] = image_pixel(i, j);
        }
    return picture;
}

// Releases every block the table gave and empties it, so that no test inherits slots.
void release_slots() {
    // SIZE_MAX marks a block the caller put into the table himself, which must not go to
    // library_release. This has to run before initobj, which sets the pointers to null.
    for (int n = 0; n < kObjectSlots; ++n)
        if (obj[n] != nullptr && obj_bytes(n) != SIZE_MAX) library_release(obj[n]);
    initobj();
}

// Each test starts with an empty table, mode 0 and a buffer full of kBackground, so that whatever
// putimage draws stands out. Tests that change the mode or the buffer fill it again themselves.
class ImageTable : public HeadlessTest {
  protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        release_slots();
        // A fatal failure in SetUp keeps the test body from running, so no test draws without a
        // mode.
        ASSERT_EQ(init(0), 0);  // 640 x 400
        // Done after the mode set, so that nothing init may leave in the buffer counts as drawn.
        std::memset(Vesa.buffert, kBackground, kBufferSize);
    }
    void TearDown() override {
        release_slots();
        for (const auto& name : files_) std::remove(name.c_str());
    }

    // Slot n holds a width x height test image, through getimage_empty.
    static void give_image(int n, int width, int height) {
        // getimage_empty takes the number of pixels and adds 4 bytes for the header itself, so a 5
        // x 5 image gives a block of 29 bytes, just what the copy below fills.
        getimage_empty(width * height, n);
        ASSERT_NE(obj[n], nullptr);
        const auto bytes =
            image_file_bytes(width, height, static_cast<std::size_t>(width) * height);
        std::memcpy(obj[n], bytes.data(), bytes.size());
    }

    // Writes a file of this test's own (tests run side by side in one folder).
    std::string write_file(const std::string& file, const std::vector<std::uint8_t>& bytes) {
        const std::string name = unique_name(file);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // load_obj opens it.
        std::ofstream(name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        files_.push_back(name);
        return name;
    }

    // Only meaningful while the buffer was last filled with kBackground. Rows are taken as 640
    // bytes, the row length of mode 0.
    static ::testing::AssertionResult buffer_untouched() {
        const auto blank = blank_picture(640, kBufferRows, kBackground);
        return pictures_equal(Vesa.buffert, blank.data(), 640, kBufferRows);
    }

    std::vector<std::string> files_;
};

// One call of putimage with an image of the given size, and the value it has to return. A result
// of 0 does not promise that a pixel shows, only that the call was not refused.
struct Placement {
    const char* name;
    int x1, y1, width, height;
    int result;
};

// Lets GoogleTest print the case by name in failure messages.
void PrintTo(const Placement& p, std::ostream* os) {
    *os << p.name;
}

class Putimage : public ImageTable, public ::testing::WithParamInterface<Placement> {};

TEST_P(Putimage, DrawsWhatLiesOnTheScreen) {
    const Placement& p = GetParam();
    give_image(7, p.width, p.height);
    EXPECT_EQ(putimage(p.x1, p.y1, 7), p.result);
    // A refused call must leave the buffer blank. An accepted one is compared with the
    // pixel-by-pixel picture, which is blank too when nothing lands on the screen.
    const auto expected = p.result == 0 ? expected_picture(p.x1, p.y1, p.width, p.height, 640, 400)
                                        : blank_picture(640, kBufferRows, kBackground);
    EXPECT_TRUE(pictures_equal(Vesa.buffert, expected.data(), 640, kBufferRows));
}

// In these cases a corner with no negative part gives 0, even at (640, 400). With a negative part,
// the result is 2 if x1 + width or y1 + height is 0 or less. So -29 + 30 = 1 leaves one column to
// draw, while -30 + 30 = 0 is refused. Left and below at (-5, 403) still gives 0 though nothing
// shows. The INT_MAX and INT_MIN corners check that these sums and the clipping do not overflow.
INSTANTIATE_TEST_SUITE_P(
    Placements, Putimage,
    ::testing::Values(Placement{"FitsAtOrigin", 0, 0, 30, 20, 0},
                      Placement{"Width5", 1, 2, 5, 3, 0},
                      Placement{"Width30AtMinus10", -10, 5, 30, 20, 0},
                      Placement{"Width30AtMinus29", -29, 5, 30, 20, 0},
                      Placement{"Width30AtMinus30", -30, 5, 30, 20, 2},
                      Placement{"LeftAndBelowTheScreen", -5, 403, 10, 10, 0},
                      Placement{"FarLeftAndBelowTheScreen", -20, 403, 10, 10, 2},
                      Placement{"AtTheRightEdge", 640, 5, 10, 10, 0},
                      Placement{"AtBothEdges", 640, 400, 10, 10, 0},
                      Placement{"AboveAndRightOfTheScreen", 645, -3, 10, 10, 0},
                      Placement{"WhollyAbove", 5, -20, 10, 20, 2},
                      Placement{"OnlyTheLastRowShows", 5, -19, 10, 20, 0},
                      Placement{"Wide300AtMinus100", -100, 0, 300, 200, 0},
                      Placement{"AboveAndLeft", -3, -4, 10, 10, 0},
                      Placement{"AcrossAllFourEdges", -5, -5, 650, 410, 0},
                      Placement{"AboveAndCutAtTheRight", 630, -2, 20, 10, 0},
                      Placement{"LeftAndCutAtTheBottom", -2, 395, 10, 10, 0},
                      Placement{"CutAtTheRightAndBottom", 635, 395, 10, 10, 0},
                      Placement{"EmptyImageAtOrigin", 0, 0, 0, 0, 0},
                      Placement{"EmptyImageLeftOfTheScreen", -5, 0, 0, 0, 2},
                      Placement{"IntMinCorner", INT_MIN, INT_MIN, 30, 20, 2},
                      Placement{"IntMaxCorner", INT_MAX, INT_MAX, 30, 20, 0},
                      Placement{"IntMinColumn", INT_MIN, 0, 30, 20, 2},
                      Placement{"IntMaxRowLeftOfTheScreen", -5, INT_MAX, 30, 20, 0},
                      Placement{"IntMaxColumnAboveTheScreen", INT_MAX, -5, 30, 20, 0},
                      Placement{"IntMinRowRightOfTheScreen", INT_MAX, INT_MIN, 30, 20, 2},
                      Placement{"IntMaxRowOnTheLeftEdge", 0, INT_MAX, 30, 20, 0}),
    [](const ::testing::TestParamInfo<Placement>& info) { return std::string(info.param.name); });

TEST_F(ImageTable, ClippedPathUsesEachModesRowLengthAndEdges) {
    // Indexed by mode number, so the order must match the modes that init sets.
    const int sizes[][2] = {{640, 400}, {640, 480}, {800, 600}, {1024, 768}, {320, 200}};
    for (int mode = 0; mode < 5; ++mode) {
        ASSERT_EQ(init(static_cast<std::uint8_t>(mode)), 0);
        const int xsize = sizes[mode][0], ysize = sizes[mode][1];
        // Calling this in each round replaces the block of the round before.
        give_image(7, 20, 10);
        for (const int corner : {0, 1}) {
            // Left of the screen and cut at the bottom; above it and cut at the right.
            const int x1 = corner == 0 ? -5 : xsize - 6, y1 = corner == 0 ? ysize - 4 : -3;
            // Cleared for each corner, since the comparison covers the whole rows of the buffer.
            // The first corner shows 15 columns of 4 rows, the second 6 columns of 7 rows, and a
            // wrong row length would move all rows but the topmost.
            std::memset(Vesa.buffert, kBackground, kBufferSize);
            EXPECT_EQ(putimage(x1, y1, 7), 0);
            const auto expected = expected_picture(x1, y1, 20, 10, xsize, ysize);
            EXPECT_TRUE(pictures_equal(Vesa.buffert, expected.data(), xsize, kBufferSize / xsize))
                << "mode " << mode << ", corner " << x1 << ", " << y1;
        }
    }
}

TEST_F(ImageTable, EmptySlotReturns1AndDrawsNothing) {
    // 0 and 999 are the first and last slot, both empty; the others lie outside the table and must
    // be turned down without an access to obj.
    for (const int n : {0, 999, -1, 1000, INT_MIN, INT_MAX}) {
        EXPECT_EQ(putimage(0, 0, n), 1) << n;
        EXPECT_EQ(obj_bytes(n), 0u) << n;
    }
    EXPECT_TRUE(buffer_untouched());
}

TEST_F(ImageTable, ImagesAreOpaque) {
    getimage_empty(3 * 2, 4);
    // A 3 x 2 image made of colour 0 only: 4 header bytes and 6 pixels, as many as the block
    // holds.
    const std::uint8_t block[] = {3, 0, 2, 0, 0, 0, 0, 0, 0, 0};
    std::memcpy(obj[4], block, sizeof block);
    EXPECT_EQ(putimage(10, 10, 4), 0);
    // The negative column sends the same image through the clipped path. Its columns 1 and 2 land
    // on screen columns 0 and 1, so column 2 must still be background.
    EXPECT_EQ(putimage(-1, 20, 4), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Vesa.buffert[10 * 640 + 10 + i], 0);
        EXPECT_EQ(Vesa.buffert[11 * 640 + 10 + i], 0);
    }
    EXPECT_EQ(Vesa.buffert[20 * 640 + 0], 0);
    EXPECT_EQ(Vesa.buffert[20 * 640 + 1], 0);
    EXPECT_EQ(Vesa.buffert[20 * 640 + 2], kBackground);
}

// An image file that holds fewer pixels than its header claims draws the rows it holds
// whole, on both paths.
TEST_F(ImageTable, ShortFileDrawsOnlyItsWholeRows) {
    // The header claims 100 pixels but 35 follow, so the block is 39 bytes. 35 / 10 gives 3 whole
    // rows, and the 5 pixels of the fourth row are not drawn.
    load_obj(3, write_file("short.img", image_file_bytes(10, 10, 35)).c_str());
    ASSERT_NE(obj[3], nullptr);
    EXPECT_EQ(obj_bytes(3), 39u);

    EXPECT_EQ(putimage(0, 0, 3), 0);
    auto expected = expected_picture(0, 0, 10, 3, 640, 400);
    EXPECT_TRUE(pictures_equal(Vesa.buffert, expected.data(), 640, kBufferRows));

    std::memset(Vesa.buffert, kBackground, kBufferSize);
    // Image rows 1 and 2 land on screen rows 0 and 1, starting with image column 2.
    EXPECT_EQ(putimage(-2, -1, 3), 0);
    expected = expected_picture(-2, -1, 10, 3, 640, 400);
    EXPECT_TRUE(pictures_equal(Vesa.buffert, expected.data(), 640, kBufferRows));

    std::memset(Vesa.buffert, kBackground, kBufferSize);
    // By the header the image reaches row 6 (-3 + 10 = 7 rows), hence 0 and not 2. The three rows
    // that are held land on rows -3 to -1.
    EXPECT_EQ(putimage(-2, -3, 3), 0) << "the header's rows reach the screen";
    EXPECT_TRUE(buffer_untouched()) << "the rows the file holds do not";
}

TEST_F(ImageTable, GetimageEmptyGivesAZeroedBlock) {
    // Allocations that come back full of 0xCC, as old heap contents might.
    allocation_hook = [](std::size_t bytes) {
        // Filling the block shows that getimage_empty clears it itself and does not count on the
        // allocator for zeros.
        void* block = std::malloc(bytes);
        if (block != nullptr) std::memset(block, 0xCC, bytes);
        return block;
    };
    getimage_empty(100, 12);
    ASSERT_NE(obj[12], nullptr);
    // 100 pixels and the 4 header bytes.
    EXPECT_EQ(obj_bytes(12), 104u);
    for (int i = 0; i < 104; ++i) ASSERT_EQ(obj[12][i], 0) << "byte " << i;

    // A caller that only writes the header draws zeros.
    obj[12][0] = 10;
    // Only the low bytes of width and height are written; the high bytes must already be 0 for the
    // image to be 10 x 10.
    obj[12][2] = 10;
    EXPECT_EQ(putimage(0, 0, 12), 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(Vesa.buffert[y * 640 + x], 0) << x << ", " << y;
}

TEST_F(ImageTable, GetimageEmptyReplacesTheSlotsBlock) {
    give_image(12, 5, 5);
    // The slot held 29 bytes with pixels in them. The new block of 14 must be all zeros, with
    // nothing carried over from the old image.
    getimage_empty(10, 12);
    ASSERT_NE(obj[12], nullptr);
    EXPECT_EQ(obj_bytes(12), 14u);
    for (int i = 0; i < 14; ++i) EXPECT_EQ(obj[12][i], 0) << "byte " << i;
}

TEST_F(ImageTable, GetimageEmptyThatCannotAllocateLeavesTheSlotEmpty) {
    give_image(12, 5, 5);
    // Installed after give_image, so the slot is in use when the allocation fails. The old image
    // is not kept in that case: the slot ends up empty.
    allocation_hook = [](std::size_t) -> void* { return nullptr; };
    getimage_empty(10, 12);
    EXPECT_EQ(obj[12], nullptr);
    EXPECT_EQ(obj_bytes(12), 0u);
    EXPECT_STREQ(Vesa.errormsg, "GETIMAGE_empty POINTER ERROR");
    EXPECT_EQ(putimage(0, 0, 12), 1);
}

TEST_F(ImageTable, GetimageEmptyRefusesANegativeSizeAndSlotsOutsideTheTable) {
    give_image(12, 5, 5);
    // A negative size empties the slot as well, just as a failed allocation does.
    getimage_empty(-1, 12);
    EXPECT_EQ(obj[12], nullptr);
    EXPECT_STREQ(Vesa.errormsg, "GETIMAGE_empty POINTER ERROR");

    for (const int n : {-1, 1000, INT_MIN, INT_MAX}) {
        // Reset in each round, because the same message is still there from the call before and
        // would hide a missing report.
        Vesa.errormsg = "NO ERRORS";
        getimage_empty(10, n);
        EXPECT_STREQ(Vesa.errormsg, "GETIMAGE_empty POINTER ERROR") << n;
    }
}

TEST_F(ImageTable, CallersOwnBlockIsDrawnAndNeverReleased) {
    std::vector<std::uint8_t> own = image_file_bytes(4, 3, 12);
    // Setting the pointer directly is allowed. The table did not allocate this block and reports
    // its length as SIZE_MAX, so the block has to be as long as its header claims and has to live
    // as long as the slot uses it.
    obj[20] = own.data();
    EXPECT_EQ(obj_bytes(20), SIZE_MAX);
    EXPECT_EQ(putimage(2, 2, 20), 0);
    const auto expected = expected_picture(2, 2, 4, 3, 640, 400);
    EXPECT_TRUE(pictures_equal(Vesa.buffert, expected.data(), 640, kBufferRows));
    getimage_empty(8, 20);  // would be a bad release if the block were taken for the table's
    // own is still alive, so a newly allocated block cannot have the same address.
    EXPECT_NE(obj[20], own.data());
    EXPECT_EQ(obj_bytes(20), 12u);
}

TEST_F(ImageTable, InitobjEmptiesEverySlot) {
    std::vector<std::uint8_t> blocks[3] = {image_file_bytes(1, 1, 1), image_file_bytes(1, 1, 1),
                                           image_file_bytes(1, 1, 1)};
    // The first, a middle and the last slot. The vectors keep owning their memory, so initobj may
    // only forget these pointers.
    obj[0] = blocks[0].data();
    obj[500] = blocks[1].data();
    obj[999] = blocks[2].data();
    initobj();
    for (int n = 0; n < kObjectSlots; ++n) ASSERT_EQ(obj[n], nullptr) << n;
}

TEST_F(ImageTable, LoadObjCopiesTheFileIntoTheSlot) {
    const auto bytes = image_file_bytes(6, 4, 24);
    load_obj(9, write_file("image.img", bytes).c_str());
    ASSERT_NE(obj[9], nullptr);
    EXPECT_EQ(obj_bytes(9), bytes.size());
    EXPECT_EQ(std::vector<std::uint8_t>(obj[9], obj[9] + bytes.size()), bytes);
    // SetUp's mode set left this text, and a successful load does not change it.
    EXPECT_STREQ(Vesa.errormsg, "NO ERRORS");
}

// The block holds what the header claims, not the whole file: a 2 x 2 image at the
// start of a sparse file of 20 GB takes 8 bytes (before, the load asked for 20 GB).
TEST_F(ImageTable, LoadObjReadsOnlyWhatTheHeaderClaims) {
    const std::string name = write_file("sparse.img", image_file_bytes(2, 2, 4));
    // Extends the file without writing data. The 64-bit operand is needed because 20 << 30 does
    // not fit an int.
    ASSERT_EQ(truncate(name.c_str(), std::int64_t{20} << 30), 0) << std::strerror(errno);
    // Static, so that the lambda can use it without a capture. It is set to 0 separately because a
    // static keeps its value if the test is repeated in one process.
    static std::size_t largest_request;
    largest_request = 0;
    allocation_hook = [](std::size_t bytes) -> void* {
        largest_request = std::max(largest_request, bytes);
        // Requests above 1 MiB are refused, so a load that asked for the whole file would fail
        // here and not use up the memory.
        return bytes > (1 << 20) ? nullptr : std::malloc(bytes);
    };
    load_obj(9, name.c_str());
    allocation_hook = nullptr;
    // The block needs 8 bytes, 4 of header and 2 x 2 pixels; the limit leaves a little room.
    EXPECT_LE(largest_request, 16u);
    ASSERT_NE(obj[9], nullptr);
    EXPECT_EQ(obj_bytes(9), 8u);
    EXPECT_EQ(std::vector<std::uint8_t>(obj[9], obj[9] + 8), image_file_bytes(2, 2, 4));
    EXPECT_EQ(putimage(0, 0, 9), 0);
    // Row 1, column 1 of the screen, where the image's last pixel lands.
    EXPECT_EQ(Vesa.buffert[640 + 1], image_pixel(1, 1));

    // Bytes behind the pixels are left in the file; a short file is read as far as it goes.
    auto longer = image_file_bytes(3, 2, 6);
    // The header still claims 3 x 2, so the block is 4 + 6 = 10 bytes. The next file has only 4 of
    // the 6 pixels and gives 8.
    longer.insert(longer.end(), 100, 0xEE);
    load_obj(9, write_file("longer.img", longer).c_str());
    EXPECT_EQ(obj_bytes(9), 10u);
    load_obj(9, write_file("short.img", image_file_bytes(3, 2, 4)).c_str());
    EXPECT_EQ(obj_bytes(9), 8u);
}

TEST_F(ImageTable, LoadObjReplacesTheImageInTheSlot) {
    load_obj(9, write_file("first.img", image_file_bytes(6, 4, 24)).c_str());
    const auto second = image_file_bytes(3, 2, 6);
    // Smaller than the first image (10 bytes after 28), so a block or length kept from the first
    // load would show.
    load_obj(9, write_file("second.img", second).c_str());
    ASSERT_NE(obj[9], nullptr);
    EXPECT_EQ(obj_bytes(9), second.size());
    EXPECT_EQ(std::vector<std::uint8_t>(obj[9], obj[9] + second.size()), second);
}

TEST_F(ImageTable, MissingFileKeepsTheSlot) {
    give_image(9, 5, 5);
    // The address is kept to check that the slot still holds the very same block, not a reloaded
    // copy. Unlike a failed allocation, a file that cannot be opened leaves the slot alone.
    std::uint8_t* before = obj[9];
    for (const char* name : {"no-such-image.img", "."}) {
        // Reset so that each name has to produce its own error message.
        Vesa.errormsg = "NO ERRORS";
        load_obj(9, name);
        EXPECT_STREQ(Vesa.errormsg, "LOAD_OBJ FILEERROR") << name;
        EXPECT_EQ(obj[9], before) << name;
        EXPECT_EQ(obj_bytes(9), 29u) << name;
    }
}

TEST_F(ImageTable, EmptyFileGivesTheEmptyImage) {
    // Even without any file bytes the block has room for a zeroed header, which makes it a 0 x 0
    // image that putimage accepts and draws nothing for.
    load_obj(9, write_file("empty.img", {}).c_str());
    ASSERT_NE(obj[9], nullptr);
    EXPECT_EQ(std::vector<std::uint8_t>(obj[9], obj[9] + 4), std::vector<std::uint8_t>(4, 0));
    EXPECT_EQ(putimage(0, 0, 9), 0);
    EXPECT_TRUE(buffer_untouched());
}

TEST_F(ImageTable, TwoByteFileGivesItsWidthAndHeight0) {
    // The two bytes are the width, 0x234 or 564, low byte first. The missing height bytes have to
    // read as 0.
    load_obj(9, write_file("two.img", {0x34, 0x02}).c_str());
    ASSERT_NE(obj[9], nullptr);
    EXPECT_EQ(obj[9][0] | (obj[9][1] << 8), 0x234);
    EXPECT_EQ(obj[9][2] | (obj[9][3] << 8), 0);
    EXPECT_EQ(putimage(0, 0, 9), 0);
    // The width alone would reach the screen, since -5 + 564 is positive, so it is the height that
    // leads to 2.
    EXPECT_EQ(putimage(-5, 0, 9), 2) << "height 0: no row reaches row 0";
    EXPECT_TRUE(buffer_untouched());
}

TEST_F(ImageTable, LoadObjThatCannotAllocateLeavesTheSlotEmpty) {
    give_image(9, 5, 5);
    const std::string name = write_file("image.img", image_file_bytes(6, 4, 24));
    // The file exists and can be opened, so the load gets as far as the allocation. By then the
    // old image is given up, and the slot stays empty.
    allocation_hook = [](std::size_t) -> void* { return nullptr; };
    load_obj(9, name.c_str());
    EXPECT_EQ(obj[9], nullptr);
    EXPECT_STREQ(Vesa.errormsg, "GETIMAGE_empty POINTER ERROR");

    load_obj(1000, name.c_str());
    EXPECT_STREQ(Vesa.errormsg, "GETIMAGE_empty POINTER ERROR") << "no slot 1000";
}

TEST_F(ImageTable, WriteProtectedFileCountsAsMissing) {
    const std::string name = write_file("protected.img", image_file_bytes(6, 4, 24));
    // load_obj refuses a file it may not write to, although it can be read, whereas load_mca_lfb
    // accepts such a file.
    ASSERT_EQ(chmod(name.c_str(), 0444), 0);
    // Runs in a child, so that the parent keeps its rights. Exit code 2 means root could not be
    // given up or the file was not readable, 1 that the load was not refused as expected. The slot
    // is null beforehand because SetUp emptied the table.
    EXPECT_EXIT(
        {
            if (!give_up_root() || access(name.c_str(), R_OK) != 0) std::_Exit(2);
            load_obj(9, name.c_str());
            const bool refused =
                std::strcmp(Vesa.errormsg, "LOAD_OBJ FILEERROR") == 0 && obj[9] == nullptr;
            std::_Exit(refused ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// After a refused mode set the clip limits (xmax, ymax) and the row length (xsize) of the
// clipped path describe different modes; it still writes nowhere but the buffer.
TEST_F(ImageTable, ClippedPathAfterAFailedFirstModeSet) {
    // Undoes the mode set from SetUp, so that the refused one below counts as the first and finds
    // no earlier limits.
    reset_display_state();
    std::memset(Vesa.buffert, kBackground, kBufferSize);
    tarvelix::headless::refuse_mode_set(true);
    ASSERT_EQ(init(0), 1);  // xmax = ymax = 0 while xsize is 640
    give_image(7, 10, 10);
    // With both limits at 0 only screen pixel (0, 0) is left, and the corner at (-1, -1) puts
    // image pixel (1, 1) there.
    EXPECT_EQ(putimage(-1, -1, 7), 0);
    auto expected = blank_picture(640, kBufferRows, kBackground);
    expected[0] = image_pixel(1, 1);
    EXPECT_TRUE(pictures_equal(Vesa.buffert, expected.data(), 640, kBufferRows));
}

TEST_F(ImageTable, ClippedPathWithALargerEarlierModesLimits) {
    // This mode set succeeds and leaves its limits behind when the next one is refused.
    ASSERT_EQ(init(3), 0);
    tarvelix::headless::refuse_mode_set(true);
    ASSERT_EQ(init(4), 1);  // clip limits of 1024 x 768, rows 320 bytes apart
    std::memset(Vesa.buffert, kBackground, kBufferSize);
    // Copied after the refused mode set, so the comparison at the end shows that drawing leaves
    // the palette alone.
    const std::vector<std::uint8_t> rgb_before(Vesa.rgb, Vesa.rgb + kPaletteSize);
    // Larger than the limits both ways, so the image is cut at all four edges.
    give_image(7, 1100, 800);
    EXPECT_EQ(putimage(-1, -1, 7), 0);

    // Rows 1 to 768 of the image, columns 1 to 1024, each row 320 bytes after the last:
    // later rows cover most of the earlier ones.
    auto expected = blank_picture(1024, 768, kBackground);
    // Rows go from top to bottom as in the real drawing, because the order decides which row
    // remains where they overlap. The last byte written is 767 * 320 + 1023 = 246463, well inside
    // the 1024 x 768 bytes compared.
    for (int row = 0; row < 768; ++row)
        for (int column = 0; column < 1024; ++column)
            expected[row * 320 + column] = image_pixel(column + 1, row + 1);
    EXPECT_TRUE(pictures_equal(Vesa.buffert, expected.data(), 1024, 768));
    EXPECT_EQ(std::vector<std::uint8_t>(Vesa.rgb, Vesa.rgb + kPaletteSize), rgb_before);
    // The text from the refused mode set is still there: neither getimage_empty nor putimage
    // clears it on success.
    EXPECT_STREQ(Vesa.errormsg, "VESA INIT FAILED");
}

}  // namespace
