// Flood fill: regions walled off by a circle, a rectangle and lines, each painted from one
// point inside it. The fill is 4-connected, so a diagonal line of single pixels holds it.
#include <tarvelix/headless.h>
#include <tarvelix/tarvelix.h>

using namespace std;
using namespace tarvelix;

int main() {
    if (init(4) != 0) return 1;  // 320 x 200 in the BIOS's default palette
    cls(0);
    circle(80, 100, 70, 15);
    line(10, 100, 150, 100, 15);  // the circle's halves
    line(80, 30, 80, 170, 15);    // and quarters
    rectangle(170, 20, 310, 180, 15);
    line(170, 20, 310, 180, 15);  // a diagonal: touching only at corners, still a wall
    fill(60, 80, 40);             // the upper left quarter
    fill(100, 120, 34);           // the lower right quarter
    fill(300, 40, 52);            // the triangle above the diagonal
    fill(180, 170, 44);           // the one below it
    fill(5, 5, 20);               // everything outside the shapes
    updateX();
    return headless::save_screenshot("fill.png") ? 0 : 1;
}
