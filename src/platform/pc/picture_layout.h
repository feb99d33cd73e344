// Where the picture goes on the screen of a machine that shows it: the shape a monitor of
// the time gave each mode, the default size, and the fit of the picture into any window or
// canvas with black borders, as a whole-number enlargement followed by a smooth scaling of
// the rest.
#pragma once

namespace tarvelix::picture_layout {

struct Size {
    int width;
    int height;
};

struct Rect {
    int x;
    int y;
    int width;
    int height;
};

// The size a picture of width x height is shown at, before enlarging: 640 x 400 and
// 320 x 200 at 4:3 (640 x 480 and 320 x 240), as monitors showed them; the others as
// they are.
Size displayed_size(Size picture);

// The largest whole multiple (1 at least) of the displayed size that fits in room.
int default_scale(Size displayed, Size room);

// How a picture is laid out in an output of the given size (in pixels).
struct Layout {
    Rect fit;       // the largest rectangle of the displayed shape, centred
    int enlarge_x;  // whole-number factors of the sharp enlargement (1 at least) ...
    int enlarge_y;  // ... that the smooth scaling then takes on to the fit
};
Layout lay_out(Size picture, Size output);

// Whether the sharp enlargement alone already gives the fit: no smooth scaling needed.
bool is_exact_multiple(const Layout& layout, Size picture);

}  // namespace tarvelix::picture_layout

namespace picture_layout = tarvelix::picture_layout;
