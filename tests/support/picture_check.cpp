/*
 * Builds and compares pictures held as one byte per pixel, row after row without padding, so a
 * single index runs over the whole picture.
 */
#include "support/picture_check.h"

std::vector<std::uint8_t> blank_picture(int width, int height, std::uint8_t background) {
    return std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, background);
}

::testing::AssertionResult pictures_equal(const std::uint8_t* actual, const std::uint8_t* expected,
                                          int width, int height) {
    long differing = 0;
    long first = -1;
    const long pixels = static_cast<long>(width) * height;
    for (long i = 0; i < pixels; ++i) {
        if (actual[i] == expected[i]) continue;
        if (first < 0) first = i;
        ++differing;
    }
    if (differing == 0) return ::testing::AssertionSuccess();
    // The index is turned back into column and row: at width 640, index 645 is (5, 1).
    return ::testing::AssertionFailure()
           << differing << " pixel(s) differ; first at (" << first % width << ", " << first / width
           << "): actual " << int(actual[first]) << ", expected " << int(expected[first]);
}
