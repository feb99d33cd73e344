// The picture's geometry on the screen (see picture_layout.h).
#include "platform/pc/picture_layout.h"

#include <algorithm>
#include <cstdint>

namespace tarvelix::picture_layout {
namespace {

// The modes with rows of a 4:3 monitor stretched taller than their pixels are wide.
constexpr Size kStretchedModes[] = {{640, 400}, {320, 200}};
constexpr int kAspectWidth = 4;
constexpr int kAspectHeight = 3;

}  // namespace

Size displayed_size(Size picture) {
    for (const Size& mode : kStretchedModes) {
        if (picture.width == mode.width && picture.height == mode.height) {
            // Multiplying before dividing keeps the integer result whole: 640 * 3 / 4 is 480,
            // while 3 / 4 first would be 0.
            return {picture.width, picture.width * kAspectHeight / kAspectWidth};
        }
    }
    return picture;
}

int default_scale(Size displayed, Size room) {
    if (displayed.width <= 0 || displayed.height <= 0) return 1;
    // The tighter side decides: 640 x 480 in a room of 1920 x 1080 gives min(3, 2) = 2. A room
    // smaller than the picture gives 0, raised to 1 below.
    const int scale = std::min(room.width / displayed.width, room.height / displayed.height);
    return std::max(scale, 1);
}

Layout lay_out(Size picture, Size output) {
    if (picture.width <= 0 || picture.height <= 0)
        return {{0, 0, output.width, output.height}, 1, 1};
    const Size shape = displayed_size(picture);
    Rect fit{0, 0, output.width, output.height};
    // Cross-multiplied, the two aspect ratios compare without fractions; 64 bits keep the products
    // from overflowing. For 320 x 200 (shape 320 x 240) in 1000 x 700, 240000 > 224000, so the fit
    // is 933 x 700 at x 33.
    const std::int64_t wide = static_cast<std::int64_t>(output.width) * shape.height;
    const std::int64_t tall = static_cast<std::int64_t>(output.height) * shape.width;
    if (wide > tall) {
        fit.width = static_cast<int>(tall / shape.height);  // borders left and right
    } else {
        fit.height = static_cast<int>(wide / shape.width);  // borders above and below
    }
    fit.x = (output.width - fit.width) / 2;
    fit.y = (output.height - fit.height) / 2;
    // Divided by the picture's own size, not the shape's, so the factors can differ: 933 / 320 is
    // 2, 700 / 200 is 3.
    Layout layout{fit, std::max(fit.width / picture.width, 1),
                  std::max(fit.height / picture.height, 1)};
    return layout;
}

bool is_exact_multiple(const Layout& layout, Size picture) {
    return layout.enlarge_x * picture.width == layout.fit.width &&
           layout.enlarge_y * picture.height == layout.fit.height;
}

}  // namespace tarvelix::picture_layout
