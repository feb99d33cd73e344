// The fixture and picture helpers shared by the drawing toolkit's tests: a set-up mode,
// the toolkit's own state as at program start, and pictures built from pixel lists.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "support/headless_fixture.h"
#include "support/picture_check.h"
#include "support/start_state.h"
#include "tarvelix/tarvelix.h"

struct Pixel {
    int x;
    int y;
};

// A test in display mode Mode with the fill, font and zone state as at program start.
template <std::uint8_t Mode>
class DrawingTest : public HeadlessTest {
  protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        reset_drawing_state();
        ASSERT_EQ(tarvelix::init(Mode), 0);
    }

    // The current mode's picture, background 0, with the listed pixels in colour.
    static std::vector<std::uint8_t> picture_with(const std::vector<Pixel>& pixels,
                                                  std::uint8_t colour) {
        auto picture = blank_picture(tarvelix::Vesa.xsize, tarvelix::Vesa.ysize);
        for (const Pixel& p : pixels) picture[p.y * tarvelix::Vesa.xsize + p.x] = colour;
        return picture;
    }

    static ::testing::AssertionResult buffer_shows(const std::vector<std::uint8_t>& expected) {
        return pictures_equal(tarvelix::Vesa.buffert, expected.data(), tarvelix::Vesa.xsize,
                              tarvelix::Vesa.ysize);
    }

    // Whether every byte of the buffer past the mode's picture is still 0.
    static bool rest_of_buffer_untouched() {
        for (int i = tarvelix::Vesa.bufsize; i < tarvelix::kBufferSize; ++i)
            if (tarvelix::Vesa.buffert[i] != 0) return false;
        return true;
    }
};

using Draw320 = DrawingTest<4>;
using Draw640 = DrawingTest<0>;
