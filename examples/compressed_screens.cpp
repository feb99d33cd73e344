// Compressed screens: a picture saved with its palette as a run-length-compressed file,
// the screen cleared and repainted, and the file loaded back over it.
#include <tarvelix/headless.h>
#include <tarvelix/tarvelix.h>

using namespace std;
using namespace tarvelix;

int main() {
    if (init(4) != 0) return 1;  // 320 x 200 in the BIOS's default palette
    cls(0);
    for (int i = 0; i < 20; ++i) bar(16 * i, 0, 16 * i + 15, 199, 32 + i);
    for (int r = 10; r < 100; r += 10) circle(160, 100, r, 15);
    save_mca_lfb("screen.mca");  // size, palette, then runs of one colour

    cls(4);  // the picture and the palette change ...
    setcolor(15, 63, 0, 0);
    Vesa.setpal = 1;  // ... and loading the file brings back both
    load_mca_lfb("screen.mca");
    updateX();
    return headless::save_screenshot("compressed_screens.png") ? 0 : 1;
}
