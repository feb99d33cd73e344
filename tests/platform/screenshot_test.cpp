// The headless machine's screenshots: the mode's picture from video memory, through the
// colour registers, as a PNG.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "files/png_pictures.h"
#include "platform/platform.h"
#include "support/scratch.h"
#include "tarvelix/headless.h"

namespace {

class HeadlessScreenshot : public tool_tests::ScratchTest {
  protected:
    void SetUp() override {
        ScratchTest::SetUp();
        tarvelix::headless::reset();
    }

    // Writes value at offset of video memory through the window, as the presentation does.
    static void write_video(std::uint32_t offset, std::uint8_t value) {
        platform::vbe_set_window(static_cast<std::uint16_t>(offset / platform::kWindowSize));
        platform::video_window()[offset % platform::kWindowSize] = value;
    }
};

struct ModeCase {
    std::uint16_t mode;
    int width;
    int height;
};

TEST_F(HeadlessScreenshot, HoldsTheModesPictureAndTheRegistersWidened) {
    // A banked mode whose picture spans four windows, and mode 13h behind one window.
    for (const ModeCase& c : {ModeCase{0x100, 640, 400}, ModeCase{0x13, 320, 200}}) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(platform::vbe_set_mode(c.mode), platform::kVbeSuccess);
        const std::uint32_t last = static_cast<std::uint32_t>(c.width * c.height - 1);
        write_video(1, 7);
        write_video(last, 9);
        write_video(last + 1, 11);  // past the picture: not in the shot
        const std::uint8_t orange[3] = {63, 32, 1};
        platform::set_colour_registers(9, 1, orange);

        const std::string file = path("shot.png");
        std::string error;
        ASSERT_TRUE(tarvelix::headless::save_screenshot(file, &error)) << error;
        png_pictures::Picture shot;
        ASSERT_TRUE(png_pictures::read_png(file, &shot, &error)) << error;
        EXPECT_EQ(shot.width, c.width);
        EXPECT_EQ(shot.height, c.height);
        ASSERT_EQ(shot.pixels.size(), last + 1);
        EXPECT_EQ(shot.pixels[0], 0);
        EXPECT_EQ(shot.pixels[1], 7);
        EXPECT_EQ(shot.pixels[last], 9);
        ASSERT_EQ(shot.palette.size(), 768u);
        EXPECT_EQ(shot.palette[27], 255);  // 63 widened
        EXPECT_EQ(shot.palette[28], 130);  // 32 << 2 | 32 >> 4
        EXPECT_EQ(shot.palette[29], 4);
    }
}

TEST_F(HeadlessScreenshot, FailsWithAReasonInTextModeOrWhenTheFileCannotBeWritten) {
    std::string error;
    EXPECT_FALSE(tarvelix::headless::save_screenshot(path("text.png"), &error));
    EXPECT_EQ(error, path("text.png") + ": the machine shows no picture (text mode)");
    EXPECT_FALSE(tool_tests::file_exists(path("text.png")));

    ASSERT_EQ(platform::vbe_set_mode(0x13), platform::kVbeSuccess);
    error.clear();
    EXPECT_FALSE(tarvelix::headless::save_screenshot(path("missing/shot.png"), &error));
    EXPECT_NE(error.find(path("missing/shot.png")), std::string::npos) << error;
    EXPECT_FALSE(tarvelix::headless::save_screenshot(path("missing/shot.png")));  // no error wanted
}

}  // namespace
