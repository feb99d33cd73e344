// Colour PNGs: what is written reads back through libpng as the same colours, row by row,
// and a picture whose sizes do not agree is refused without a file.
#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

#include "files/png_pictures.h"
#include "support/scratch.h"

namespace {

using tool_tests::ScratchTest;

// The file's pixels as 8-bit RGB rows, read by libpng's simplified reader.
std::vector<std::uint8_t> read_rgb(const std::string& path, int* width, int* height) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    EXPECT_EQ(image.format & PNG_FORMAT_FLAG_COLORMAP, 0u) << "written with a palette";
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    return rgb;
}

class ColourPng : public ScratchTest {};

TEST_F(ColourPng, ReadsBackAsTheSameColours) {
    png_pictures::ColourPicture picture;
    picture.width = 3;
    picture.height = 2;
    picture.rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 1, 2, 3, 128, 64, 32, 250, 251, 252};
    std::string error;
    ASSERT_TRUE(png_pictures::write_colour_png(path("shot.png"), picture, &error)) << error;
    int width = 0, height = 0;
    EXPECT_EQ(read_rgb(path("shot.png"), &width, &height), picture.rgb);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
}

TEST_F(ColourPng, RefusesInconsistentSizesAndWritesNothing) {
    png_pictures::ColourPicture picture;
    picture.width = 2;
    picture.height = 2;
    picture.rgb.assign(11, 0);
    std::string error;
    EXPECT_FALSE(png_pictures::write_colour_png(path("bad.png"), picture, &error));
    EXPECT_EQ(error, path("bad.png") + ": no picture to write (empty or inconsistent sizes)");
    EXPECT_FALSE(tool_tests::file_exists(path("bad.png")));
}

}  // namespace
