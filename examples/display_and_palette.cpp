// Display and palette: the 320 x 200 mode, the game's palette loaded from default.pal, a
// grey ramp over colours 0 to 188, one colour set by hand, and all 256 colours as swatches.
#include <tarvelix/headless.h>
#include <tarvelix/tarvelix.h>

using namespace std;
using namespace tarvelix;

int main() {
    if (init(4) != 0) return 1;  // 320 x 200, 256 colours
    load_pal("default.pal");     // all 256 colours from the file (768 bytes)
    graypal_191();               // colours 0 to 188 become a ramp from black to white
    setcolor(255, 63, 32, 0);    // colour 255: orange (red, green, blue, 0 to 63 each)
    cls(0);
    for (int colour = 0; colour < 256; ++colour) {
        const int x = 32 + colour % 16 * 16, y = 4 + colour / 16 * 12;
        bar(x, y, x + 13, y + 10, colour);
    }
    updateX();  // the picture becomes visible
    return headless::save_screenshot("display_and_palette.png") ? 0 : 1;
}
