// The zone table (see zones.h).
#include "draw/zones.h"

#include "tarvelix/tarvelix.h"

namespace tarvelix {

zonetype zone[kZoneCount];
std::int16_t zoneco = -1;

namespace {

// The index of the last zone in use, for a zoneco that may have been set by hand: -1 to
// 99, so that no routine reads or writes past the table.
int last_zone() {
    if (zoneco < 0) return -1;
    return zoneco < kZoneCount ? zoneco : kZoneCount - 1;
}

bool contains(const zonetype& z, std::int16_t x, std::int16_t y) {
    return z.x1 <= x && x <= z.x2 && z.y1 <= y && y <= z.y2;
}

}  // namespace

// Appends a zone and returns its index; -1 and no change when all 100 are in use.
std::int16_t addzone(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                     std::int16_t ret) {
    if (zoneco >= kZoneCount - 1) return -1;
    zoneco = static_cast<std::int16_t>(last_zone() + 1);
    zone[zoneco] = zonetype{x1, y1, x2, y2, ret};
    return zoneco;
}

// The ret of the first zone in index order that holds (x, y), or 0.
std::int16_t getzone(std::int16_t x, std::int16_t y) {
    // The lowest index wins where zones overlap.
    const int last = last_zone();
    for (int n = 0; n <= last; ++n)
        if (contains(zone[n], x, y)) return zone[n].ret;
    return 0;
}

// Moves the last zone into index nr and drops the last; an index outside 0..zoneco
// changes nothing.
void removezone(std::int16_t nr) {
    const int last = last_zone();
    if (nr < 0 || nr > last) return;
    // The last zone moves into the gap, so its index changes and so may which of two
    // overlapping zones getzone finds first.
    zone[nr] = zone[last];
    zoneco = static_cast<std::int16_t>(last - 1);
}

}  // namespace tarvelix
