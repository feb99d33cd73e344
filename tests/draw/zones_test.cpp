// The zone table: lookups, overlaps, removal by moving the last zone, and a full table.
#include "draw/zones.h"

#include <gtest/gtest.h>

#include <cstring>

#include "drawing_fixture.h"

using namespace tarvelix;

namespace {

// The tests count on starting with an empty table. zoneco is the index of the last zone in use,
// not a count: -1 when empty, 0 after the first addzone.
class Zones : public Draw320 {};

TEST_F(Zones, EmptyTableFindsNothing) {
    const std::int16_t points[][2] = {{0, 0}, {10, 10}, {-1, -1}, {32767, -32768}};
    for (const auto& p : points) EXPECT_EQ(getzone(p[0], p[1]), 0);
}

TEST_F(Zones, PointsInsideIncludingTheEdgesFindTheZone) {
    // addzone returns the slot it filled, while getzone returns the zone's ret, so 0 from getzone
    // means that no zone was hit.
    EXPECT_EQ(addzone(10, 10, 20, 20, 7), 0);
    EXPECT_EQ(addzone(-10, -10, -5, -5, 4), 1);  // compared as signed numbers
    const struct {
        std::int16_t x, y, ret;
    } probes[] = {{10, 10, 7}, {20, 20, 7},  {15, 12, 7}, {21, 15, 0}, {15, 9, 0},
                  {-7, -7, 4}, {-10, -5, 4}, {-4, -7, 0}, {-7, -11, 0}};
    for (const auto& p : probes) EXPECT_EQ(getzone(p.x, p.y), p.ret) << p.x << ", " << p.y;
}

TEST_F(Zones, ReversedCornersHoldNoPoint) {
    // Corners are not sorted. Here x would have to be at least 20 and at most 10; the next zone
    // has the same conflict in y.
    addzone(20, 10, 10, 20, 5);
    addzone(10, 20, 20, 10, 6);
    EXPECT_EQ(getzone(15, 15), 0);
    EXPECT_EQ(getzone(10, 10), 0);
    EXPECT_EQ(getzone(20, 20), 0);
}

TEST_F(Zones, LowestIndexWinsAndRemovalMovesTheLastZoneUp) {
    addzone(0, 0, 10, 10, 1);  // A
    addzone(5, 5, 15, 15, 2);  // B
    EXPECT_EQ(getzone(7, 7), 1);
    // B moves from slot 1 to slot 0, so an index kept from addzone may go stale after a removal.
    // (2, 2) lay in A alone.
    removezone(0);
    EXPECT_EQ(zoneco, 0);
    EXPECT_EQ(zone[0].ret, 2);
    EXPECT_EQ(getzone(7, 7), 2);
    EXPECT_EQ(getzone(2, 2), 0);
}

TEST_F(Zones, RemovingFromThree) {
    addzone(0, 0, 1, 1, 1);
    addzone(2, 2, 3, 3, 2);
    addzone(4, 4, 5, 5, 3);
    removezone(0);
    EXPECT_EQ(zoneco, 1);
    EXPECT_EQ(zone[0].x1, 4);
    EXPECT_EQ(zone[0].y1, 4);
    EXPECT_EQ(zone[0].x2, 5);
    EXPECT_EQ(zone[0].y2, 5);
    EXPECT_EQ(zone[0].ret, 3);
    // Only the last zone moves, so the order becomes 3, 2 and overlaps may resolve differently
    // than before.
    EXPECT_EQ(zone[1].ret, 2);

    addzone(4, 4, 5, 5, 4);  // three again: 3, 2, 4
    // Removing the last zone itself moves nothing; only zoneco drops, from 2 to 1.
    removezone(2);
    EXPECT_EQ(zoneco, 1);
    EXPECT_EQ(zone[0].ret, 3);
    EXPECT_EQ(zone[1].ret, 2);
    EXPECT_EQ(getzone(4, 4), 3);
}

TEST_F(Zones, FullTableRefusesTheNextZone) {
    // Zone n is the single point (n, 0) with ret n + 1, so no ret equals the 0 that means nothing
    // found.
    for (int n = 0; n < kZoneCount; ++n)
        ASSERT_EQ(addzone(static_cast<std::int16_t>(n), 0, static_cast<std::int16_t>(n), 0,
                          static_cast<std::int16_t>(n + 1)),
                  n);
    zonetype before[kZoneCount];
    std::memcpy(before, zone, sizeof zone);
    EXPECT_EQ(addzone(200, 200, 300, 300, 9), -1);
    EXPECT_EQ(zoneco, kZoneCount - 1);
    EXPECT_EQ(std::memcmp(before, zone, sizeof zone), 0);
    EXPECT_EQ(getzone(99, 0), 100);
    EXPECT_EQ(getzone(250, 250), 0);
}

TEST_F(Zones, RemovingAnIndexNotInUseChangesNothing) {
    removezone(0);  // empty table
    EXPECT_EQ(zoneco, -1);
    addzone(0, 0, 1, 1, 1);
    addzone(2, 2, 3, 3, 2);
    zonetype before[kZoneCount];
    std::memcpy(before, zone, sizeof zone);
    // With zoneco at 1, index 2 is the first one not in use.
    for (std::int16_t nr : {-1, 2, 99, 32767, -32768}) removezone(nr);
    EXPECT_EQ(zoneco, 1);
    EXPECT_EQ(std::memcmp(before, zone, sizeof zone), 0);
}

// zoneco is a global a program may set by hand; the routines stay within the table.
TEST_F(Zones, ZonecoSetByHandKeepsTheRoutinesInTheTable) {
    zoneco = 500;
    EXPECT_EQ(getzone(1000, 1000), 0);
    EXPECT_EQ(addzone(0, 0, 1, 1, 1), -1);
    zonetype before[kZoneCount];
    std::memcpy(before, zone, sizeof zone);
    removezone(150);
    EXPECT_EQ(std::memcmp(before, zone, sizeof zone), 0) << "150 is past the table";
    // An oversized zoneco counts as a full table, so one removal takes it from 500 to kZoneCount -
    // 2.
    removezone(0);
    EXPECT_EQ(zoneco, kZoneCount - 2) << "the table's last zone moved into slot 0";

    zoneco = -5;
    EXPECT_EQ(addzone(3, 3, 4, 4, 8), 0) << "below -1 counts as empty";
    EXPECT_EQ(getzone(3, 3), 8);
}

}  // namespace
