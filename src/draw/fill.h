// The flood fill's state and steps (fill itself is public): the explicit stack of pending
// pixels and the colours of the last fill.
#pragma once

#include <cstdint>

namespace tarvelix {

extern std::int16_t* stack_x;  // columns of the pending pixels (during a fill only)
extern std::int16_t* stack_y;  // rows of the pending pixels, same index as stack_x
extern int sco;                // entries on the stack
extern int scomax;             // the most entries seen pending, over all fills
extern std::uint8_t fc;        // the fill colour of the last fill
extern std::uint8_t sc;        // the colour replaced by the last fill

// The fill's steps: push and paint the neighbours of (x, y) that belong to the region;
// push one pair; pop the top pair and test it.
void test(int x, int y);
void addstack(int x, int y);
void decstack();

}  // namespace tarvelix
