// The trace's rows.
#include "runner/trace.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/worm.h"

namespace {

// Fills two entries of the global player array and compares the complete text appended for frame
// 42: a row for each of eight worms, led by frame and index.
TEST(TraceRows, OneRowPerWormWithFloatsToNineDigits) {
    std::memset(player, 0, sizeof player);
    player[0] = {10.7071066f, 0.1f, 11, 0, -0.375f, 1, 13, 1, 1, 4};
    player[7] = {630.0f, 1e-10f, 630, 0, 2.0f, 8, 0, 0, 1, 123456};
    std::string rows;
    runner::append_trace_rows(42, &rows);
    // Nine significant digits tell any two floats apart: 0.1f shows as 0.100000001, while 630.0f
    // stays 630.
    const std::string expected =
        "42,0,10.7071066,0.100000001,11,0,-0.375,1,13,1,1,4\n"
        "42,1,0,0,0,0,0,0,0,0,0,0\n"
        "42,2,0,0,0,0,0,0,0,0,0,0\n"
        "42,3,0,0,0,0,0,0,0,0,0,0\n"
        "42,4,0,0,0,0,0,0,0,0,0,0\n"
        "42,5,0,0,0,0,0,0,0,0,0,0\n"
        "42,6,0,0,0,0,0,0,0,0,0,0\n"
        "42,7,630,1.00000001e-10,630,0,2,8,0,0,1,123456\n";
    EXPECT_EQ(rows, expected);
    EXPECT_STREQ(runner::kTraceHeader, "frame,worm,x,y,ix,iy,dir,col,hole,alive,active,points");
}

}  // namespace
