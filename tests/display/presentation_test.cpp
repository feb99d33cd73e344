// Presentation: each mode's copy routine, its window positions and its byte counts.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "support/headless_fixture.h"
#include "tarvelix/headless.h"
#include "tarvelix/tarvelix.h"

using namespace tarvelix;

namespace {

// One mode's expected presentation. windows lists the window positions updateX must select, in
// order, and picture_bytes is how much of the buffer must reach video memory.
struct PresentRow {
    const char* name;
    std::uint8_t mode;
    std::vector<int> windows;
    int picture_bytes;
};

// Test names and messages show the row by its name, the same in every build.
void PrintTo(const PresentRow& row, std::ostream* out) {
    *out << row.name;
}

class Presentation : public HeadlessTest, public ::testing::WithParamInterface<PresentRow> {
  protected:
    // A picture in which every byte differs from its neighbours, over the whole buffer,
    // so that a byte copied to a wrong place or too far shows.
    static void fill_buffer_with_pattern() {
        // Neighbours differ by 7 or 8 modulo 256. The i / 251 term keeps the pattern from
        // repeating every 256 bytes, and it shifts the values by 5 or 6 from one 65536-byte window
        // to the next, so a window copied from its neighbour's data shows too.
        for (int i = 0; i < kBufferSize; ++i) {
            Vesa.buffert[i] = static_cast<std::uint8_t>(i * 7 + i / 251 + 1);
        }
    }
    static void fill_video_memory(std::uint8_t value) {
        // Sixteen positions cover the 1 << 20 bytes that the test compares. The last position
        // selected stays 15.
        for (std::uint16_t position = 0; position < 16; ++position) {
            platform::vbe_set_window(position);
            std::memset(platform::video_window(), value, platform::kWindowSize);
        }
    }
};

TEST_P(Presentation, CopiesExactlyThePictureThroughTheWindows) {
    const PresentRow& row = GetParam();
    ASSERT_EQ(init(row.mode), 0);
    fill_buffer_with_pattern();
    fill_video_memory(0x55);
    const std::vector<std::uint8_t> before(tarvelix::headless::video_memory(),
                                           tarvelix::headless::video_memory() + (1 << 20));
    // Filling video memory went through vbe_set_window as well, so the log is emptied here to
    // leave only the moves made by updateX.
    tarvelix::headless::clear_log();
    const std::uint64_t frames = tarvelix::headless::frames_completed();
    updateX();
    EXPECT_EQ(tarvelix::headless::window_log(), row.windows);
    EXPECT_EQ(tarvelix::headless::frames_completed(), frames + 1);
    const std::uint8_t* vram = tarvelix::headless::video_memory();
    EXPECT_EQ(std::memcmp(vram, Vesa.buffert, row.picture_bytes), 0);
    // Video memory past the picture, the rest of the last window included, is left as it was.
    for (int i = row.picture_bytes; i < (1 << 20); ++i) ASSERT_EQ(vram[i], before[i]) << i;
    // Shows that the fill really reached past the picture; otherwise the loop above could compare
    // bytes that were never marked.
    EXPECT_EQ(before[row.picture_bytes], 0x55);
}

// Full windows hold 65536 bytes: 640 x 400 is 256000 bytes, three full windows and 59392 bytes in
// a fourth. 1024 x 768 fills twelve exactly, so no position 12 follows. 320 x 200 fits in one
// window and must select none.
INSTANTIATE_TEST_SUITE_P(
    AllModes, Presentation,
    ::testing::Values(PresentRow{"m640x400", 0, {0, 1, 2, 3}, 3 * 65536 + 59392},
                      PresentRow{"m640x480", 1, {0, 1, 2, 3, 4}, 4 * 65536 + 45056},
                      PresentRow{"m800x600", 2, {0, 1, 2, 3, 4, 5, 6, 7}, 7 * 65536 + 21248},
                      PresentRow{"m1024x768", 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 786432},
                      PresentRow{"m320x200", 4, {}, 64000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HeadlessTest, SizesAreEachModesConstantsNotTheStatesSizes) {
    init(0);
    Vesa.xsize = 10;
    Vesa.ysize = 10;
    Vesa.bufsize = 100;
    // The whole buffer is 3, so a copy running past 256000 bytes would leave a 3 there, while one
    // that trusted bufsize would stop after 100.
    std::memset(Vesa.buffert, 3, sizeof Vesa.buffert);
    updateX();
    EXPECT_EQ(tarvelix::headless::video_memory()[256000 - 1], 3);
    EXPECT_EQ(tarvelix::headless::video_memory()[256000], 0);
}

TEST_F(HeadlessTest, UnknownModeIndexCopiesNothingAndRecovers) {
    init(4);
    Vesa.buffert[0] = 9;
    Vesa.gramode = 5;
    updateX();
    EXPECT_STREQ(Vesa.errormsg, "UPDATEX CRITICAL ERROR");
    EXPECT_EQ(tarvelix::headless::video_memory()[0], 0);
    EXPECT_EQ(tarvelix::headless::frames_completed(), 0u);
    // Restoring the index is enough: the next updateX copies again without another init.
    Vesa.gramode = 4;
    updateX();
    EXPECT_EQ(tarvelix::headless::video_memory()[0], 9);
}

TEST_F(HeadlessTest, PresentingTwiceShowsTheSamePictureAndKeepsTheBuffer) {
    init(1);
    for (int i = 0; i < Vesa.bufsize; ++i) Vesa.buffert[i] = static_cast<std::uint8_t>(i % 13);
    // Taken before the first updateX, so the last check covers both calls.
    std::vector<std::uint8_t> before(Vesa.buffert, Vesa.buffert + Vesa.bufsize);
    updateX();
    std::vector<std::uint8_t> first(tarvelix::headless::video_memory(),
                                    tarvelix::headless::video_memory() + Vesa.bufsize);
    updateX();
    EXPECT_EQ(std::memcmp(tarvelix::headless::video_memory(), first.data(), first.size()), 0);
    EXPECT_EQ(std::memcmp(Vesa.buffert, before.data(), before.size()), 0);
}

}  // namespace
