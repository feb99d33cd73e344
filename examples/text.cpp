// Text: the 8 x 8 font loaded from fontcmca.dat, lines of text in several colours, and every
// glyph of the font (codes 32 to 255) drawn one by one.
#include <tarvelix/headless.h>
#include <tarvelix/tarvelix.h>

using namespace std;
using namespace tarvelix;

int main() {
    if (init(4) != 0) return 1;                   // 320 x 200 in the BIOS's default palette
    if (loadtext("fontcmca.dat") != 0) return 1;  // run it where the font file is
    cls(0);
    textxy(8, 8, "Tarvelix draws text", 15);
    textxy(8, 20, "in an 8 x 8 font,", 44);
    textxy(8, 32, "8 pixels a character.", 36);
    for (int code = 32; code < 256; ++code) {
        const int n = code - 32;
        printchar(8 + n % 32 * 9, 56 + n / 32 * 12, static_cast<uint8_t>(code), 32 + n / 32 * 3);
    }
    updateX();
    return headless::save_screenshot("text.png") ? 0 : 1;
}
