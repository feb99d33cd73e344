// Ellipses and circles: concentric circles, a row of ellipses from wide to tall, and a
// circle cut by the picture's edge.
#include <tarvelix/headless.h>
#include <tarvelix/tarvelix.h>

using namespace std;
using namespace tarvelix;

int main() {
    if (init(4) != 0) return 1;  // 320 x 200 in the BIOS's default palette
    cls(0);
    for (int r = 6; r <= 60; r += 6) circle(70, 70, r, 32 + r / 6);
    for (int i = 0; i < 5; ++i) ellipse(160 + 32 * i, 60, 30 - 6 * i, 6 + 6 * i, 40 + 2 * i);
    for (int i = 0; i < 8; ++i) ellipse(220, 150, 10 + 10 * i, 40 - 5 * i, 9 + i % 6);
    circle(0, 199, 50, 15);  // the parts off the picture are not drawn
    updateX();
    return headless::save_screenshot("ellipses.png") ? 0 : 1;
}
