// The zone table behind addzone, getzone and removezone: up to 100 rectangles, each with a
// 16-bit value.
#pragma once

#include <cstdint>

namespace tarvelix {

constexpr int kZoneCount = 100;

struct zonetype {
    std::int16_t x1;   // left column, included
    std::int16_t y1;   // top row, included
    std::int16_t x2;   // right column, included
    std::int16_t y2;   // bottom row, included
    std::int16_t ret;  // what getzone returns for a point inside
};

extern zonetype zone[kZoneCount];
extern std::int16_t zoneco;  // index of the last zone in use; -1 when the table is empty

}  // namespace tarvelix
