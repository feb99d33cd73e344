// Pixels: a pattern set pixel by pixel on the left half, read back with getpixel and set
// again mirrored on the right half.
#include <tarvelix/headless.h>
#include <tarvelix/tarvelix.h>

using namespace std;
using namespace tarvelix;

int main() {
    if (init(4) != 0) return 1;  // 320 x 200 in the BIOS's default palette
    cls(16);                     // the whole picture in colour 16 (black)
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 160; ++x) {
            if ((x & y) == 0) putpixel(x, y, 32 + (x + y) / 16 % 24);  // 24 hues from 32 on
        }
    }
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 160; ++x) putpixel(319 - x, y, getpixel(x, y));
    }
    putpixel(-1, 10, 15);  // off the picture: ignored
    updateX();
    return headless::save_screenshot("pixels.png") ? 0 : 1;
}
