/*
 * Assigns start values to the library's global variables in two independent halves. Vesa itself is
 * only read here, to point drawbuf at its buffert, so a caller that resets Vesa does so first.
 */
#include "support/start_state.h"

#include <cstring>

#include "display/lowlevel/module_state.h"
#include "draw/fill.h"
#include "draw/text.h"
#include "draw/zones.h"
#include "tarvelix/tarvelix.h"

using namespace tarvelix;

void reset_low_level_state() {
    drawbuf = Vesa.buffert;
    clipx = clipy = 0;
    scanline = 0;
    blockaddr = nullptr;
    blockw = blockh = visw = vish = 0;
    bufskip = imgskip = 0;
    rowdwords = tailbytes = 0;
}

void reset_drawing_state() {
    stack_x = stack_y = nullptr;
    sco = scomax = 0;
    fc = sc = 0;
    std::memset(t_buffert, 0, sizeof t_buffert);
    textloaded = 0;
    std::memset(zone, 0, sizeof zone);
    zoneco = -1;
}
