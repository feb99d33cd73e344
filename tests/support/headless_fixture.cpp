#include "support/headless_fixture.h"

#include <cstring>

#include "display/allocation.h"
#include "display/display_state.h"
#include "display/lowlevel/module_state.h"
#include "platform/headless.h"

void reset_display_state() {
    headless::reset();
    std::memset(&Vesa, 0, sizeof Vesa);
    drawbuf = Vesa.buffert;
    clipx = clipy = 0;
    scanline = 0;
    blockaddr = nullptr;
    blockw = blockh = visw = vish = 0;
    bufskip = imgskip = 0;
    rowdwords = tailbytes = 0;
    allocation_hook = nullptr;
}
