// Where the image figures and their limits draw and capture a 155 x 153 image in the
// 1024 x 768 picture: 10,000 top-left corners wholly on the screen or across its edges, the
// same ones in every run, and the part of the image that each draw leaves visible.
#pragma once

#include <vector>

#include "bench_support.h"

namespace bench {

constexpr int kImageWidth = 155;  // the size of the game's title picture
constexpr int kImageHeight = 153;
constexpr int kImagePixels = kImageWidth * kImageHeight;
constexpr int kImageDraws = 10000;

// The limits of the image figures: the rows of the draws copied one by one into and out of
// the screen, and only their visible parts for the draws across the edges.
constexpr const char* kRowsToScreen = "limit/rows_to_screen/155x153";
constexpr const char* kClippedRowsToScreen = "limit/rows_to_screen/clipped";
constexpr const char* kRowsFromScreen = "limit/rows_from_screen/155x153";

// The mode the images are drawn in: 1024 x 768.
const Mode& image_mode();

// Top-left corners at which the whole image lies on the screen.
std::vector<Point> corners_on_screen();

// Top-left corners at which the image crosses an edge of the screen (one of the four, picked
// at random) and still shows at least one pixel.
std::vector<Point> corners_across_edges();

// The part of an image drawn at a corner that lies on the screen: from column x and row y
// of the image, width by height pixels.
struct Visible {
    int x, y, width, height;
};

// The visible part of the image at each corner, in the corners' order.
std::vector<Visible> visible_parts(const std::vector<Point>& corners);

// The pixels that the draws at corners leave visible, added up.
long long visible_pixels(const std::vector<Visible>& parts);

}  // namespace bench
