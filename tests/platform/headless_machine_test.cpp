// The headless machine as the display core and the game rely on it.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/platform.h"
#include "tarvelix/headless.h"

namespace {

// Drives the machine through platform calls and checks the outcome through the tarvelix::headless
// calls or the BIOS data area. The reset before each test gives text mode 3, an empty keyboard
// buffer, and a clock and picture count at zero, and the tests count on those values. A mode set
// also clears video memory, moves the window to position 0 and loads a palette, so its place among
// the other calls matters. Typed keys go into a ring of two-byte slots, and some tests overwrite
// its head or tail word to reach an edge case.
class HeadlessMachine : public ::testing::Test {
  protected:
    void SetUp() override { tarvelix::headless::reset(); }

    // Joins two bytes with the low one first: 0x1E followed by 0x00 reads as 0x001E.
    static std::uint16_t word_at(std::uint32_t offset) {
        const std::uint8_t* bda = platform::bios_data_area();
        return static_cast<std::uint16_t>(bda[offset] | bda[offset + 1] << 8);
    }
    // Stores the low byte first, to match word_at: 0xFFFE becomes 0xFE, then 0xFF.
    static void set_word(std::uint32_t offset, std::uint16_t value) {
        std::uint8_t* bda = platform::bios_data_area();
        bda[offset] = static_cast<std::uint8_t>(value);
        bda[offset + 1] = static_cast<std::uint8_t>(value >> 8);
    }
};

TEST_F(HeadlessMachine, SetsTheFiveGraphicsModesAndRefusesOthers) {
    // 0x13 has to stay last in this list, because the loop of refused modes expects it to be the
    // mode still set.
    for (std::uint16_t mode : {0x100, 0x101, 0x103, 0x105, 0x13}) {
        EXPECT_EQ(platform::vbe_set_mode(mode), platform::kVbeSuccess) << std::hex << mode;
        EXPECT_EQ(tarvelix::headless::last_mode(), mode);
    }
    // 0x4100 is the accepted 0x100 with bit 14 added, so extra bits are not masked away before the
    // mode is looked up.
    for (std::uint16_t mode : {0x102, 0x107, 0x0, 0x4100}) {
        EXPECT_NE(platform::vbe_set_mode(mode), platform::kVbeSuccess) << std::hex << mode;
        EXPECT_EQ(tarvelix::headless::last_mode(), 0x13) << "a refused mode changes nothing";
    }
}

TEST_F(HeadlessMachine, RefusedModeSetsFailUntilAllowedAgain) {
    tarvelix::headless::refuse_mode_set(true);
    EXPECT_NE(platform::vbe_set_mode(0x101), platform::kVbeSuccess);
    // 3 is the text mode left by the reset; the refused set has not replaced it.
    EXPECT_EQ(tarvelix::headless::last_mode(), 3);
    tarvelix::headless::refuse_mode_set(false);
    EXPECT_EQ(platform::vbe_set_mode(0x101), platform::kVbeSuccess);
}

TEST_F(HeadlessMachine, TextModeAfterGraphics) {
    platform::vbe_set_mode(0x105);
    platform::vga_set_mode(platform::kTextMode);
    EXPECT_EQ(tarvelix::headless::last_mode(), 3);
}

TEST_F(HeadlessMachine, WindowPositionNShowsVideoMemoryFromNTimes64K) {
    platform::vbe_set_mode(0x105);
    // Position 5 begins at 5 * 65536 = 327680, so the two writes below land on the first and last
    // byte of that 64K.
    platform::vbe_set_window(5);
    platform::video_window()[0] = 0xAB;
    platform::video_window()[65535] = 0xCD;
    platform::vbe_set_window(0);
    platform::video_window()[1] = 0xEF;
    EXPECT_EQ(tarvelix::headless::video_memory()[5 * 65536], 0xAB);
    EXPECT_EQ(tarvelix::headless::video_memory()[5 * 65536 + 65535], 0xCD);
    EXPECT_EQ(tarvelix::headless::video_memory()[1], 0xEF);
    // The log holds the positions asked for, in order. The mode set also puts the window at 0 but
    // adds no entry of its own.
    EXPECT_EQ(tarvelix::headless::window_log(), (std::vector<int>{5, 0}));
    tarvelix::headless::clear_log();
    EXPECT_TRUE(tarvelix::headless::window_log().empty());
}

TEST_F(HeadlessMachine, WindowPastVideoMemoryWritesNothing) {
    platform::vbe_set_mode(0x105);
    // Position 16 would begin at byte 1048576. The window must still be writable over its whole
    // size there, since memset fills all of it.
    platform::vbe_set_window(16);
    std::memset(platform::video_window(), 7, platform::kWindowSize);
    for (std::uint32_t i = 0; i < platform::kVideoMemorySize; ++i) {
        ASSERT_EQ(tarvelix::headless::video_memory()[i], 0) << i;
    }
}

TEST_F(HeadlessMachine, ModeSetClearsVideoMemoryAndPutsTheWindowAtZero) {
    platform::vbe_set_mode(0x100);
    platform::vbe_set_window(3);
    platform::video_window()[10] = 9;
    platform::vbe_set_mode(0x13);
    EXPECT_EQ(tarvelix::headless::video_memory()[3 * 65536 + 10], 0);
    // If the window had stayed at position 3, this byte would land at 196608 + 63999 = 260607
    // instead.
    platform::video_window()[63999] = 4;
    EXPECT_EQ(tarvelix::headless::video_memory()[63999], 4);
}

TEST_F(HeadlessMachine, ColourRegistersKeepSixBits) {
    const std::uint8_t entries[6] = {63, 64, 255, 1, 2, 3};
    platform::set_colour_registers(10, 2, entries);
    std::uint8_t all[768];
    platform::read_colour_registers(all);
    // Values are cut to their low six bits, not limited to 63: 64 becomes 0, while 255 becomes 63.
    const std::uint8_t expected[6] = {63, 0, 63, 1, 2, 3};
    // Entry 10 starts at byte 30, as an entry takes three bytes.
    EXPECT_EQ(std::memcmp(all + 30, expected, 6), 0);
    EXPECT_EQ(std::memcmp(tarvelix::headless::colour_registers(), all, 768), 0);
}

TEST_F(HeadlessMachine, ModeSetLoadsTheBiosPalette) {
    std::uint8_t zeros[768] = {};
    // Zeroing the registers first means the colours found below can only come from the mode set.
    platform::set_colour_registers(0, 256, zeros);
    platform::vbe_set_mode(0x101);
    const std::uint8_t* r = tarvelix::headless::colour_registers();
    EXPECT_EQ(r[15 * 3], 63) << "entry 15 is bright white";
    EXPECT_EQ(r[1 * 3 + 2], 42) << "entry 1 is blue";
    EXPECT_EQ(r[31 * 3], 63) << "the grey ramp ends in white";
    EXPECT_EQ(r[32 * 3 + 2], 63) << "the hue circle starts at blue";
    for (int i = 0; i < 768; ++i) EXPECT_LE(r[i], 63);
}

TEST_F(HeadlessMachine, KeyboardStartsEmptyWithHeadAndTailOnTheFirstSlot) {
    EXPECT_EQ(word_at(platform::kKeyboardHead), 0x1E);
    EXPECT_EQ(word_at(platform::kKeyboardTail), 0x1E);
}

TEST_F(HeadlessMachine, KeysFillSlotsInTypingOrderUpToFifteen) {
    for (int i = 0; i < 15; ++i) {
        EXPECT_TRUE(tarvelix::headless::type(static_cast<std::uint8_t>('a' + i),
                                             static_cast<std::uint8_t>(i)));
    }
    // One of the sixteen slots stays empty, because head equal to tail already means an empty
    // buffer.
    EXPECT_FALSE(tarvelix::headless::type('z')) << "the 16th key would make the tail meet the head";
    const std::uint8_t* slots = platform::bios_data_area() + platform::kKeyboardBuffer;
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(slots[2 * i], 'a' + i);
        EXPECT_EQ(slots[2 * i + 1], i);
    }
    EXPECT_EQ(slots[30], 0);
    // Fifteen keys of two bytes move the tail from 0x1E by 30 to 0x3C, the last slot.
    EXPECT_EQ(word_at(platform::kKeyboardTail), 0x3C);
}

TEST_F(HeadlessMachine, TailWrapsFromTheLastSlotToTheFirst) {
    // With the tail at 0x3C and the head at 0x24 there is room for three keys, at 0x3C, 0x1E and
    // 0x20. A fourth would move the tail from 0x22 onto the head.
    set_word(platform::kKeyboardHead, 0x24);
    set_word(platform::kKeyboardTail, 0x3C);
    EXPECT_TRUE(tarvelix::headless::type('x'));
    EXPECT_EQ(word_at(platform::kKeyboardTail), 0x1E);
    EXPECT_EQ(platform::bios_data_area()[0x3C], 'x');
    EXPECT_TRUE(tarvelix::headless::type('y'));
    EXPECT_TRUE(tarvelix::headless::type('z'));
    EXPECT_FALSE(tarvelix::headless::type('w')) << "0x24 is the head";
    EXPECT_EQ(platform::bios_data_area()[0x1E], 'y');
    EXPECT_EQ(platform::bios_data_area()[0x20], 'z');
}

TEST_F(HeadlessMachine, HeadOnTheSecondSlotAcceptsNothingAfterAFlush) {
    // The tail is still at 0x1E, so storing one key would move it to 0x20 and onto the head: the
    // buffer counts as full although it holds nothing.
    set_word(platform::kKeyboardHead, 0x20);
    EXPECT_FALSE(tarvelix::headless::type('q'));
    EXPECT_EQ(platform::bios_data_area()[0x1E], 0);
}

TEST_F(HeadlessMachine, TailOutsideTheBufferStoresNothing) {
    set_word(platform::kKeyboardTail, 0xFFFE);
    EXPECT_FALSE(tarvelix::headless::type('q'));
    // 0x3D lies within the buffer's bytes but not at the start of a slot, so a range check alone
    // would let it through.
    set_word(platform::kKeyboardTail, 0x3D);
    EXPECT_FALSE(tarvelix::headless::type('q'));
    EXPECT_EQ(platform::bios_data_area()[0x3D], 0);
}

TEST_F(HeadlessMachine, DelayAdvancesTheVirtualClock) {
    platform::delay(2000);
    platform::delay(1000);
    EXPECT_EQ(tarvelix::headless::now_ms(), 3000u);
}

TEST_F(HeadlessMachine, FrameObserverSeesEveryCompletedPicture) {
    int seen = 0;
    tarvelix::headless::on_frame_complete(
        [&] { seen += static_cast<int>(tarvelix::headless::frames_completed()); });
    platform::frame_complete();
    platform::frame_complete();
    EXPECT_EQ(seen, 1 + 2);
    // A null observer takes the old one out; otherwise the third picture would add 3 and make 6.
    tarvelix::headless::on_frame_complete(nullptr);
    platform::frame_complete();
    EXPECT_EQ(seen, 3);
}

}  // namespace
