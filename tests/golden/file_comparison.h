// Comparing what a run wrote with the golden files: text line by line, pictures by their
// decoded pixels and palette, so that PNG files written by another zlib still compare
// equal when they show the same picture.
#pragma once

#include <string>

#include "files/png_pictures.h"

namespace golden {

// Empty when the two texts are equal, else what differs: the first differing line (counted
// from 1) with both versions, and how many lines differ.
std::string text_difference(const std::string& actual, const std::string& expected);

// Empty when the two pictures are equal (size, every pixel's index and all 256 palette
// entries), else what differs: the sizes, or the number of differing pixels with the first
// one's position and indices, and the first differing palette entry.
std::string picture_difference(const png_pictures::Picture& actual,
                               const png_pictures::Picture& expected);

// Palette index of a pixel that differs in the difference picture; the other indices are
// greys that show the expected picture dimmed.
constexpr int kDifferingIndex = 255;

// A picture as large as the larger of the two: pixels that differ, in index or in the
// colour their index shows, or that lie in one picture only, in red (kDifferingIndex); the
// others in a dim grey of the expected picture's brightness.
png_pictures::Picture difference_picture(const png_pictures::Picture& actual,
                                         const png_pictures::Picture& expected);

// Compares the PNG file actual_path with expected_path. Returns true when they show the
// same picture. Otherwise returns false with a message in difference, after writing
// STEM-actual.png, STEM-expected.png and STEM-difference.png into out_dir (named in the
// message); a file that cannot be read is named in the message instead.
bool compare_picture_files(const std::string& actual_path, const std::string& expected_path,
                           const std::string& out_dir, const std::string& stem,
                           std::string* difference);

}  // namespace golden
