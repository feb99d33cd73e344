// Images and capture: the title picture loaded from the image file creator, drawn whole and
// clipped at the picture's edges; a part of it captured into a slot of its own and drawn
// again; and one row copied out of the picture byte by byte.
#include <tarvelix/headless.h>
#include <tarvelix/tarvelix.h>

#include <cstdint>

using namespace std;
using namespace tarvelix;

int main() {
    if (init(4) != 0) return 1;  // 320 x 200
    load_pal("creator.pal");     // run it where the data files are
    initobj();
    load_obj(0, "creator");  // a 155 x 153 image into slot 0
    cls(0);
    putimage(82, 24, 0);      // whole
    putimage(-120, -100, 0);  // clipped at the left and top edges
    putimage(270, 120, 0);    // clipped at the right and bottom edges

    getimage_empty(40 * 30, 1);             // slot 1: room for 40 x 30 pixels
    _GETIMAGE(140, 100, 179, 129, obj[1]);  // a part of the picture into it
    putimage(4, 160, 1);
    putimage(48, 160, 1);

    uint8_t row[155];
    GETPART(320 * 140 + 82, 320 * 140 + 82 + 154, row);  // the image's pixels in row 140
    for (int y = 190; y < 200; ++y) {
        for (int x = 0; x < 155; ++x) putpixel(100 + x, y, row[x]);
    }
    updateX();
    return headless::save_screenshot("images_and_capture.png") ? 0 : 1;
}
