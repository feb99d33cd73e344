// OpenCV on the library's figures: one-channel 8-bit matrices (CV_8UC1) drawn with
// OpenCV's own calls from the same inputs as the library's figures. Lines and outlines are
// 8-connected and one pixel thick, fills 4-connected, as the library draws them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "bench_support.h"
#include "drawing_inputs.h"
#include "image_draws.h"
#include "peers.h"

namespace {

// Times OpenCV's drawing calls, one function per figure, under the names of the library's figures
// so the two can be compared. Each function names its figure with peer_of, prepares the picture
// and inputs outside the timed loop, draws inside it, and then checks the result, reporting a
// wrong one through bench::fail. The checks rely on the colour counter: the last thing drawn has
// the last colour and nothing covers it. The list at the end registers the functions while the
// program starts.
constexpr const char* kLibrary = "opencv";

cv::Mat picture(const bench::Mode& mode) {
    // OpenCV takes rows before columns, so height comes first. Every pixel starts as 0.
    return cv::Mat::zeros(mode.height, mode.width, CV_8UC1);
}

std::size_t pixels_of_colour(const cv::Mat& mat, std::uint8_t colour) {
    // The comparison yields a mask that is nonzero where the colour matches, and the nonzero
    // entries are counted.
    return static_cast<std::size_t>(cv::countNonZero(mat == colour));
}

// Single pixels through the matrix's element access, which clips nothing.
void random_pixels(benchmark::State& state, bench::Mode mode) {
    bench::peer_of(state, std::string("putpixel/") + mode.name);
    cv::Mat mat = picture(mode);
    const auto points = bench::random_points(bench::kRandomPixels, mode.width, mode.height);
    for (auto _ : state) {
        // Starting from 0 in every pass makes all passes write the same values. The counter wraps
        // after 255, so the last of 1000 points would get 1000 & 0xFF = 232, which is what the
        // check below expects.
        std::uint8_t colour = 0;
        for (const bench::Point& p : points) mat.at<std::uint8_t>(p.y, p.x) = ++colour;
        // Makes the compiler treat the picture as read here, so it cannot drop writes that the
        // next pass repeats.
        benchmark::ClobberMemory();
    }
    const bench::Point& last = points.back();
    if (mat.at<std::uint8_t>(last.y, last.x) != (bench::kRandomPixels & 0xFF))
        bench::fail(state, "the last pixel is not where it was put");
}

void fullscreen_bar(benchmark::State& state) {
    const bench::Mode& mode = bench::largest_mode();
    bench::peer_of(state, std::string("bar/fullscreen/") + mode.name);
    cv::Mat mat = picture(mode);
    // Not reset between passes, so each pass paints over the previous colour with a new one, and
    // the check looks for the last one in every pixel.
    std::uint8_t colour = 0;
    for (auto _ : state) {
        cv::rectangle(mat, cv::Rect(0, 0, mode.width, mode.height), cv::Scalar(++colour),
                      cv::FILLED);
        benchmark::ClobberMemory();
    }
    if (pixels_of_colour(mat, colour) != bench::picture_bytes(mode))
        bench::fail(state, "the bar missed pixels");
}

void random_bars(benchmark::State& state) {
    const bench::Mode& mode = bench::largest_mode();
    bench::peer_of(state, "bar/random");
    cv::Mat mat = picture(mode);
    const std::vector<bench::Box> bars = bench::random_bars(mode);
    std::uint8_t colour = 0;
    for (auto _ : state) {
        colour = 0;
        // Given two points, cv::rectangle includes both corners, whereas a cv::Rect ends one pixel
        // before x + width.
        for (const bench::Box& b : bars)
            cv::rectangle(mat, cv::Point(b.x1, b.y1), cv::Point(b.x2, b.y2), cv::Scalar(++colour),
                          cv::FILLED);
        benchmark::ClobberMemory();
    }
    // Tests the lower right pixel of the part of the last bar that is on screen: x 10 and width 5
    // give column 14.
    const bench::Span last = bench::bar_on_screen(bars.back(), mode);
    if (mat.at<std::uint8_t>(last.y + last.height - 1, last.x + last.width - 1) != colour)
        bench::fail(state, "the last bar is not where it was drawn");
}

void random_lines(benchmark::State& state) {
    const bench::Mode& mode = bench::largest_mode();
    bench::peer_of(state, "line/random");
    cv::Mat mat = picture(mode);
    const std::vector<bench::Box> lines =
        bench::random_lines(mode, bench::kRandomLines, bench::kLineSeed);
    std::uint8_t colour = 0;
    for (auto _ : state) {
        colour = 0;
        for (const bench::Box& l : lines)
            cv::line(mat, cv::Point(l.x1, l.y1), cv::Point(l.x2, l.y2), cv::Scalar(++colour), 1,
                     cv::LINE_8);
        benchmark::ClobberMemory();
    }
    // Only the last line can be tested, as later lines may cross earlier ones. Its ends are read
    // without clipping, so they must lie inside the picture.
    const bench::Box& last = lines.back();
    if (mat.at<std::uint8_t>(last.y1, last.x1) != colour ||
        mat.at<std::uint8_t>(last.y2, last.x2) != colour)
        bench::fail(state, "the last line does not reach its ends");
}

void random_ellipses(benchmark::State& state) {
    const bench::Mode& mode = bench::largest_mode();
    bench::peer_of(state, "ellipse/random");
    cv::Mat mat = picture(mode);
    const std::vector<bench::Outline> outlines = bench::random_outlines(mode);
    std::uint8_t colour = 0;
    for (auto _ : state) {
        colour = 0;
        // cv::Size holds the half axes here, and the angles 0 to 360 with no rotation give the
        // whole outline.
        for (const bench::Outline& o : outlines)
            cv::ellipse(mat, cv::Point(o.x, o.y), cv::Size(o.xa, o.ya), 0, 0, 360,
                        cv::Scalar(++colour), 1, cv::LINE_8);
        benchmark::ClobberMemory();
    }
    // A loose check: it asks only that the last colour occurs somewhere, not that the outline has
    // the right shape.
    if (pixels_of_colour(mat, colour) == 0) bench::fail(state, "no ellipse was drawn");
}

// Fills the empty picture again and again, each time in the next colour, from its middle.
void empty_screen_filled(benchmark::State& state, bench::Mode mode) {
    bench::peer_of(state, std::string("fill/empty/") + mode.name);
    cv::Mat mat = picture(mode);
    std::uint8_t colour = 0;
    for (auto _ : state) {
        // Runs 1, 2 up to 255 and then 1 again, so the new colour always differs from the one in
        // the picture and each pass has every pixel to repaint. No clearing is needed, because a
        // fill leaves the picture in one colour.
        colour = static_cast<std::uint8_t>(colour == 255 ? 1 : colour + 1);
        // No flags are passed, and OpenCV's default is the 4-connected fill with no colour
        // tolerance.
        cv::floodFill(mat, cv::Point(mode.width / 2, mode.height / 2), cv::Scalar(colour));
        benchmark::ClobberMemory();
    }
    if (pixels_of_colour(mat, colour) != bench::picture_bytes(mode))
        bench::fail(state, "the fill missed pixels");
}

// The 155 x 153 image of random colours copied into the picture at the library's putimage
// corners.
void images_drawn(benchmark::State& state) {
    const bench::Mode& mode = bench::image_mode();
    bench::peer_of(state, "putimage/155x153");
    cv::Mat mat = picture(mode);
    std::vector<std::uint8_t> pixels = bench::random_bytes(bench::kImagePixels, 65);
    // This matrix only refers to the bytes in pixels and does not copy them, so the vector must
    // outlive it and keep its size.
    const cv::Mat image(bench::kImageHeight, bench::kImageWidth, CV_8UC1, pixels.data());
    const std::vector<bench::Point> corners = bench::corners_on_screen();
    for (auto _ : state) {
        // Indexing with a cv::Rect gives a view into the picture, and copyTo writes through it
        // because size and type match. The rectangle must lie wholly inside the picture, or OpenCV
        // throws.
        for (const bench::Point& p : corners)
            image.copyTo(mat(cv::Rect(p.x, p.y, bench::kImageWidth, bench::kImageHeight)));
        benchmark::ClobberMemory();
    }
    const bench::Point& last = corners.back();
    // Compares the image's bottom row, its last 155 bytes, with the picture's row y + 152 from
    // column x on.
    if (!std::equal(pixels.end() - bench::kImageWidth, pixels.end(),
                    mat.ptr<std::uint8_t>(last.y + bench::kImageHeight - 1) + last.x))
        bench::fail(state, "the last image is not where it was drawn");
}

// The variable exists for its initialiser, which does the registering. A new figure has to be
// added to this list to run.
const bool g_registered = bench::register_peer_figures(
    kLibrary, {random_pixels, fullscreen_bar, random_bars, random_lines, random_ellipses,
               empty_screen_filled, images_drawn});

}  // namespace
