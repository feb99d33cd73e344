// Lines, rectangles and bars: a fan of lines from one corner, nested rectangle outlines,
// filled bars (one cut at the right edge) and spans of single rows.
#include <tarvelix/headless.h>
#include <tarvelix/tarvelix.h>

using namespace std;
using namespace tarvelix;

int main() {
    if (init(4) != 0) return 1;  // 320 x 200 in the BIOS's default palette
    cls(0);
    for (int i = 0; i <= 12; ++i) line(0, 199, 12 * i, 0, 32 + i);  // both ends included
    for (int i = 0; i <= 12; ++i) line(0, 199, 159, 199 - 16 * i, 44 + i % 12);
    for (int i = 0; i < 6; ++i) rectangle(170 + 6 * i, 10 + 6 * i, 310 - 6 * i, 90 - 6 * i, 9 + i);
    bar(170, 110, 230, 150, 40);  // corners in any order, both included
    bar(260, 140, 200, 120, 52);
    bar(290, 110, 400, 150, 14);  // cut at the right edge
    for (int y = 160; y < 196; y += 4) HORLINE(170, 170 + (y - 150) * 3, y, 24 + (y - 160) / 4);
    updateX();
    return headless::save_screenshot("lines_and_rectangles.png") ? 0 : 1;
}
