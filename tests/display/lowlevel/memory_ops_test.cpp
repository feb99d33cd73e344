// The 4-byte-group fill and copy.
#include "display/lowlevel/memory_ops.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

using namespace tarvelix;

namespace {

class Fillmem : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(Fillmem, FillsExactlyCountBytes) {
    std::array<std::uint8_t, 16> area{};
    const std::uint32_t count = GetParam();
    fillmem(area.data() + 2, count, 0xA5);
    for (std::uint32_t i = 0; i < area.size(); ++i) {
        const bool inside = i >= 2 && i < 2 + count;
        EXPECT_EQ(area[i], inside ? 0xA5 : 0) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, Fillmem, ::testing::Values(0u, 1u, 3u, 4u, 7u, 8u, 13u));

TEST(Copymem, CopiesCountBytes) {
    const std::uint8_t source[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::uint8_t destination[10] = {};
    copymem(7, source, destination);
    const std::uint8_t expected[10] = {1, 2, 3, 4, 5, 6, 7, 0, 0, 0};
    EXPECT_EQ(std::memcmp(destination, expected, 10), 0);
}

TEST(Copymem, AscendingGroupsRepeatWhatTheyWroteIntoTheirSource) {
    // The destination starts 2 bytes into the source: each group is read whole, so the
    // first group moves 1 2 3 4 up; the second then reads 3 4 of it and 7 8, and the two
    // single bytes read the 7 8 the second group has just written.
    std::uint8_t area[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0};
    copymem(10, area, area + 2);
    const std::uint8_t expected[12] = {1, 2, 1, 2, 3, 4, 3, 4, 7, 8, 7, 8};
    EXPECT_EQ(std::memcmp(area, expected, 12), 0);
}

TEST(Copymem, DestinationBeforeTheSourceMovesTheBytesDown) {
    std::uint8_t area[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    copymem(6, area + 2, area);
    const std::uint8_t expected[8] = {3, 4, 5, 6, 7, 8, 7, 8};
    EXPECT_EQ(std::memcmp(area, expected, 8), 0);
}

}  // namespace
