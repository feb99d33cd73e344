// The library's state as it is at program start, for programs that run many cases in one
// process: the tests and the fuzz harnesses.
#pragma once

// The low-level module: drawbuf on the buffer, no clip limits, the scratch values zero.
void reset_low_level_state();

// The fill's variables, the font and the zone table.
void reset_drawing_state();
