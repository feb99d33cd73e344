// Rectangular hit zones: a table of up to 100 rectangles, each with a 16-bit value.
#pragma once

#include <cstdint>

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

// Appends a zone and returns its index; -1 and no change when all 100 are in use.
std::int16_t addzone(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                     std::int16_t ret);

// The ret of the first zone in index order that holds (x, y), or 0.
std::int16_t getzone(std::int16_t x, std::int16_t y);

// Moves the last zone into index nr and drops the last; an index outside 0..zoneco
// changes nothing.
void removezone(std::int16_t nr);
