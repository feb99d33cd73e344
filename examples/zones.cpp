// Zones: rectangles with a value each, and every pixel painted in the value of the first
// zone that holds it (0 where none does); one zone removed, and the test repeated below.
#include <tarvelix/headless.h>
#include <tarvelix/tarvelix.h>

#include <cstdint>

using namespace std;
using namespace tarvelix;

namespace {

// Paints rows top to bottom - 1 in the value of the zone each pixel lies in.
void paint_zones(int top, int bottom) {
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < 320; ++x) {
            const int16_t value = getzone(static_cast<int16_t>(x), static_cast<int16_t>(y % 100));
            putpixel(x, y, value);
        }
    }
}

}  // namespace

int main() {
    if (init(4) != 0) return 1;     // 320 x 200 in the BIOS's default palette
    addzone(10, 10, 150, 90, 32);   // zone 0, value 32
    addzone(100, 30, 220, 70, 40);  // zone 1: where it overlaps zone 0, zone 0 wins
    addzone(200, 5, 310, 95, 48);   // zone 2
    addzone(40, 40, 60, 60, 15);    // zone 3 lies inside zone 0 and is never found
    paint_zones(0, 100);
    removezone(0);  // the last zone (3) takes index 0
    paint_zones(100, 200);
    updateX();
    return headless::save_screenshot("zones.png") ? 0 : 1;
}
