// The corners and visible parts of the image figures' draws (see image_draws.h).
#include "image_draws.h"

#include <algorithm>
#include <random>

namespace bench {
namespace {

// left and top are the first visible column and row of the image, right and bottom one past the
// last. A corner at (-5, 700) gives 5, 0, 150 and 68: five columns are lost on the left, and 768 -
// 700 rows remain. The corner must leave a pixel on the screen, or a size comes out zero or
// negative.
Visible visible_part(Point corner, const Mode& mode) {
    const int left = std::max(0, -corner.x), top = std::max(0, -corner.y);
    const int right = std::min(kImageWidth, mode.width - corner.x);
    const int bottom = std::min(kImageHeight, mode.height - corner.y);
    return {left, top, right - left, bottom - top};
}

}  // namespace

const Mode& image_mode() {
    return largest_mode();
}

std::vector<Point> corners_on_screen() {
    const Mode& mode = image_mode();
    // random_points stops one short of the sizes given, so the + 1 lets the corner reach column
    // 869, where the image's last column falls on 1023.
    return random_points(kImageDraws, mode.width - kImageWidth + 1, mode.height - kImageHeight + 1,
                         61);
}

std::vector<Point> corners_across_edges() {
    const Mode& mode = image_mode();
    std::mt19937 generator(63);
    std::uniform_int_distribution<int> edge(0, 3);
    // A corner at -154 still shows the image's last column, and right starts at 870, the first
    // place where a column is cut off. any_x and any_y span the full range, so a draw can cross
    // two edges at once.
    std::uniform_int_distribution<int> any_x(1 - kImageWidth, mode.width - 1),
        any_y(1 - kImageHeight, mode.height - 1), left(1 - kImageWidth, -1),
        right(mode.width - kImageWidth + 1, mode.width - 1), top(1 - kImageHeight, -1),
        bottom(mode.height - kImageHeight + 1, mode.height - 1);
    std::vector<Point> corners(kImageDraws);
    for (Point& p : corners) {
        switch (edge(generator)) {
            case 0:
                p = {left(generator), any_y(generator)};
                break;
            case 1:
                p = {right(generator), any_y(generator)};
                break;
            case 2:
                p = {any_x(generator), top(generator)};
                break;
            default:
                p = {any_x(generator), bottom(generator)};
                break;
        }
    }
    return corners;
}

std::vector<Visible> visible_parts(const std::vector<Point>& corners) {
    std::vector<Visible> parts;
    parts.reserve(corners.size());
    for (const Point& p : corners) parts.push_back(visible_part(p, image_mode()));
    return parts;
}

long long visible_pixels(const std::vector<Visible>& parts) {
    long long pixels = 0;
    for (const Visible& v : parts) pixels += static_cast<long long>(v.width) * v.height;
    return pixels;
}

}  // namespace bench
