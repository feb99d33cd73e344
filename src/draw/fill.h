// Flood fill of a 4-connected region of one colour, on an explicit stack.
#pragma once

#include <cstdint>

extern std::int16_t* stack_x;  // columns of the pending pixels (during a fill only)
extern std::int16_t* stack_y;  // rows of the pending pixels, same index as stack_x
extern int sco;                // entries on the stack
extern int scomax;             // the most entries seen pending, over all fills
extern std::uint8_t fc;        // the fill colour of the last fill
extern std::uint8_t sc;        // the colour replaced by the last fill

// Paints the region round (sx, sy) in colour c. 0 when done (also when nothing was to
// be done: c already the start colour, or a start point off the screen), 1 when the
// stacks cannot be allocated ("FILL POINTER ERROR").
std::uint8_t fill(int sx, int sy, std::uint8_t c);

// The fill's steps: push and paint the neighbours of (x, y) that belong to the region;
// push one pair; pop the top pair and test it.
void test(int x, int y);
void addstack(int x, int y);
void decstack();
