// The flood fill's memory: the stacks and the grid of the region's pixels, each of which
// may be refused; a refused block leaves the picture as it was and loses no other block.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "display/allocation.h"
#include "draw/fill.h"
#include "drawing_fixture.h"
#include "tarvelix/tarvelix.h"

using namespace tarvelix;

namespace {

int blocks_granted;
int blocks_to_grant;

void* grant_some(std::size_t bytes) {
    if (blocks_granted == blocks_to_grant) return nullptr;
    ++blocks_granted;
    return std::malloc(bytes);
}

TEST_F(Draw640, EachRefusedBlockFailsTheFillAndLosesNoOther) {
    rectangle(100, 100, 200, 150, 3);
    const std::vector<std::uint8_t> before(Vesa.buffert, Vesa.buffert + Vesa.bufsize);
    // The stacks, then the grid: refusing the third block fails the fill as the first two do
    // (the sanitizer build reports a block not given back as a leak).
    for (int granted = 0; granted < 3; ++granted) {
        blocks_granted = 0;
        blocks_to_grant = granted;
        allocation_hook = grant_some;
        Vesa.errormsg = "NO ERRORS";
        EXPECT_EQ(fill(150, 120, 5), 1) << granted << " blocks granted";
        EXPECT_STREQ(Vesa.errormsg, "FILL POINTER ERROR");
        EXPECT_EQ(stack_x, nullptr);
        EXPECT_EQ(stack_y, nullptr);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), Vesa.buffert));
    }
    blocks_granted = 0;
    blocks_to_grant = 3;
    EXPECT_EQ(fill(150, 120, 5), 0) << "three blocks are all the fill takes";
    EXPECT_EQ(Vesa.buffert[120 * 640 + 150], 5);
    allocation_hook = nullptr;
}

}  // namespace
