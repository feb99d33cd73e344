// Text and picture comparisons for the golden suite (see file_comparison.h).
#include "file_comparison.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <vector>

namespace golden {
namespace {

constexpr int kPaletteEntries = 256;
constexpr int kGreyLevels = 64;  // indices 0 to 63 of the difference picture
// The brightest grey is therefore 2 * 63 = 126, about half of full brightness.
constexpr int kGreyStep = 2;     // grey g shows as (2 g, 2 g, 2 g): dim beside the red

// A newline ends a line and does not start another: "a\nb\n" and "a\nb" both give two lines, and
// an empty text gives none. A blank line in between is kept as an empty string.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The quotes make blanks at the end of a line visible and tell an empty line from one that does
// not exist.
std::string shown_line(const std::vector<std::string>& lines, std::size_t i) {
    return i < lines.size() ? "'" + lines[i] + "'" : "(no such line)";
}

// The colour index `index` shows in a picture, as one number.
std::uint32_t colour_of(const png_pictures::Picture& picture, int index) {
    const std::uint8_t* rgb = &picture.palette[3 * static_cast<std::size_t>(index)];
    return static_cast<std::uint32_t>(rgb[0]) << 16 | static_cast<std::uint32_t>(rgb[1]) << 8 |
           rgb[2];
}

std::string colour_text(const png_pictures::Picture& picture, int index) {
    const std::uint8_t* rgb = &picture.palette[3 * static_cast<std::size_t>(index)];
    std::ostringstream text;
    text << "(" << int(rgb[0]) << ", " << int(rgb[1]) << ", " << int(rgb[2]) << ")";
    return text.str();
}

// The signs are checked first, because a negative size would turn into a huge number in the cast.
// With 256 palette entries, every value a pixel byte can hold has a colour.
bool well_formed(const png_pictures::Picture& picture) {
    return picture.width >= 0 && picture.height >= 0 &&
           picture.pixels.size() == static_cast<std::size_t>(picture.width) * picture.height &&
           picture.palette.size() == 3 * kPaletteEntries;
}

// The pixel at (x, y), or -1 outside the picture.
int pixel_at(const png_pictures::Picture& picture, int x, int y) {
    // Both loops that lead here count up from 0, so only the right and lower edges need a check.
    if (x >= picture.width || y >= picture.height) return -1;
    return picture.pixels[static_cast<std::size_t>(y) * picture.width + x];
}

// A pixel counts as different when either picture lacks it, when the indices differ even if they
// show the same colour, or when the same index shows different colours.
bool pixels_differ(const png_pictures::Picture& actual, const png_pictures::Picture& expected,
                   int x, int y) {
    const int a = pixel_at(actual, x, y);
    const int e = pixel_at(expected, x, y);
    if (a < 0 || e < 0) return true;
    return a != e || colour_of(actual, a) != colour_of(expected, e);
}

// Returns an empty string on success. The error code keeps a failed copy from throwing, and copies
// from an earlier run are overwritten.
std::string copy_for_inspection(const std::string& from, const std::string& to) {
    std::error_code error;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
    return error ? "could not copy " + from + " to " + to + ": " + error.message() : "";
}

}  // namespace

std::string text_difference(const std::string& actual, const std::string& expected) {
    if (actual == expected) return "";
    const std::vector<std::string> a = split_lines(actual);
    const std::vector<std::string> e = split_lines(expected);
    const std::size_t lines = std::max(a.size(), e.size());
    // While first equals lines, no differing line has been found, since a real line index is
    // always smaller.
    std::size_t first = lines;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < lines; ++i) {
        if (i < a.size() && i < e.size() && a[i] == e[i]) continue;
        if (first == lines) first = i;
        ++differing;
    }
    std::ostringstream text;
    if (first == lines) {
        // Same lines, so the difference lies in the last line's newline.
        text << "the texts differ only in the newline at the end";
        return text.str();
    }
    text << "line " << first + 1 << " differs:\n  expected " << shown_line(e, first)
         << "\n  actual   " << shown_line(a, first) << "\n  " << differing << " of " << lines
         << " lines differ (expected " << e.size() << " lines, actual " << a.size() << ")";
    return text.str();
}

std::string picture_difference(const png_pictures::Picture& actual,
                               const png_pictures::Picture& expected) {
    if (!well_formed(actual) || !well_formed(expected)) return "a picture is not well formed";
    std::ostringstream text;
    // From here on the sizes are equal, so one index addresses the same pixel in both pictures.
    if (actual.width != expected.width || actual.height != expected.height) {
        text << "the sizes differ: expected " << expected.width << " x " << expected.height
             << ", actual " << actual.width << " x " << actual.height;
        return text.str();
    }
    long differing = 0;
    long first = -1;
    for (std::size_t i = 0; i < actual.pixels.size(); ++i) {
        if (actual.pixels[i] == expected.pixels[i]) continue;
        if (first < 0) first = static_cast<long>(i);
        ++differing;
    }
    const char* separator = "";
    if (differing > 0) {
        // The position comes back from the running index: in a picture 640 wide, index 645 is
        // column 5 of row 1. A differing pixel implies that the width is not 0.
        text << differing << " pixel(s) differ; the first at (" << first % actual.width << ", "
             << first / actual.width << "): expected index " << int(expected.pixels[first])
             << ", actual " << int(actual.pixels[first]);
        separator = "; ";
    }
    // All 256 entries are compared, including those no pixel uses, so two pictures can differ
    // without a single red pixel in the difference picture. Only the first differing entry is
    // named.
    for (int entry = 0; entry < kPaletteEntries; ++entry) {
        if (colour_of(actual, entry) == colour_of(expected, entry)) continue;
        text << separator << "palette entry " << entry << " differs: expected "
             << colour_text(expected, entry) << ", actual " << colour_text(actual, entry);
        break;
    }
    return text.str();
}

// The result covers the larger width and the larger height, so an area that only one of the
// pictures has shows up in red.
png_pictures::Picture difference_picture(const png_pictures::Picture& actual,
                                         const png_pictures::Picture& expected) {
    png_pictures::Picture difference;
    difference.width = std::max(actual.width, expected.width);
    difference.height = std::max(actual.height, expected.height);
    difference.palette.assign(3 * kPaletteEntries, 0);
    for (int grey = 0; grey < kGreyLevels; ++grey) {
        for (int c = 0; c < 3; ++c) difference.palette[3 * grey + c] = kGreyStep * grey;
    }
    // Only the red channel is set, because the palette was filled with 0. The index has to lie
    // outside the greys 0 to 63, or it would overwrite one of them.
    difference.palette[3 * kDifferingIndex] = 255;
    difference.pixels.assign(static_cast<std::size_t>(difference.width) * difference.height, 0);
    for (int y = 0; y < difference.height; ++y) {
        for (int x = 0; x < difference.width; ++x) {
            std::uint8_t& shown =
                difference.pixels[static_cast<std::size_t>(y) * difference.width + x];
            if (pixels_differ(actual, expected, x, y)) {
                shown = kDifferingIndex;
                continue;
            }
            // pixels_differ() has returned false, so the pixel exists in both pictures and the
            // index cannot be -1.
            const std::uint8_t* rgb = &expected.palette[3 * std::size_t(pixel_at(expected, x, y))];
            // The weights add up to 1000, so white keeps its 255 and becomes grey 255 * 64 / 256 =
            // 63, the last one. The colour (200, 100, 50) has brightness 124 and becomes grey 31,
            // shown as (62, 62, 62).
            const int brightness = (299 * rgb[0] + 587 * rgb[1] + 114 * rgb[2]) / 1000;
            shown = static_cast<std::uint8_t>(brightness * kGreyLevels / 256);
        }
    }
    return difference;
}

// Returns true only for equal pictures, and then writes no file and leaves *difference alone.
// Otherwise *difference says what was found or which read failed.
bool compare_picture_files(const std::string& actual_path, const std::string& expected_path,
                           const std::string& out_dir, const std::string& stem,
                           std::string* difference) {
    png_pictures::Picture actual;
    png_pictures::Picture expected;
    std::string error;
    // The second file is read only if the first read succeeded, so error belongs to the read that
    // failed.
    if (!png_pictures::read_png(expected_path, &expected, &error) ||
        !png_pictures::read_png(actual_path, &actual, &error)) {
        *difference = error;
        return false;
    }
    const std::string found = picture_difference(actual, expected);
    if (found.empty()) return true;
    const std::string base = out_dir + "/" + stem;
    std::string written = "\n  written: " + base + "-actual.png, " + base + "-expected.png, " +
                          base + "-difference.png (differing pixels in red)";
    // A failed copy adds a line to the message but does not hide the difference that was found.
    for (const std::string& problem :
         {copy_for_inspection(actual_path, base + "-actual.png"),
          copy_for_inspection(expected_path, base + "-expected.png")}) {
        if (!problem.empty()) written += "\n  " + problem;
    }
    if (!png_pictures::write_png(base + "-difference.png", difference_picture(actual, expected),
                                 &error)) {
        written += "\n  " + error;
    }
    *difference = found + written;
    return false;
}

}  // namespace golden
