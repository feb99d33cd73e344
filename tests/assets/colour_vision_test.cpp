// Colour differences against published CIEDE2000 test data, and the colour-blindness
// simulation on colours whose appearance is known.
#include "assets/colour_vision.h"

#include <gtest/gtest.h>

namespace {

using assets::Lab;

struct Pair {
    Lab first;
    Lab second;
    double difference;
};

// Pairs and results from Sharma, Wu and Dalal's CIEDE2000 test data (2005), chosen to
// cover the hue averaging across 0/360 degrees, grey against colour, and large steps.
const Pair kPairs[] = {
    {{50.0, 2.6772, -79.7751}, {50.0, 0.0, -82.7485}, 2.0425},
    {{50.0, 3.1571, -77.2803}, {50.0, 0.0, -82.7485}, 2.8615},
    {{50.0, 2.8361, -74.0200}, {50.0, 0.0, -82.7485}, 3.4412},
    {{50.0, 0.0, 0.0}, {50.0, -1.0, 2.0}, 2.3669},
    {{50.0, 2.5, 0.0}, {73.0, 25.0, -18.0}, 27.1492},
    {{50.0, 2.5, 0.0}, {61.0, -5.0, 29.0}, 22.8977},
    {{50.0, 2.5, 0.0}, {56.0, -27.0, -3.0}, 31.9030},
    {{50.0, 2.5, 0.0}, {58.0, 24.0, 15.0}, 19.4535},
};

TEST(Ciede2000, MatchesThePublishedTestData) {
    for (const Pair& pair : kPairs) {
        EXPECT_NEAR(assets::ciede2000(pair.first, pair.second), pair.difference, 1e-4);
        EXPECT_NEAR(assets::ciede2000(pair.second, pair.first), pair.difference, 1e-4);
    }
    EXPECT_EQ(assets::ciede2000({40, 10, -5}, {40, 10, -5}), 0.0);
}

TEST(Lab, WhiteAndBlackAreTheEndsOfLightness) {
    const Lab white = assets::srgb_to_lab(255, 255, 255);
    EXPECT_NEAR(white.l, 100.0, 0.01);
    EXPECT_NEAR(white.a, 0.0, 0.01);
    EXPECT_NEAR(white.b, 0.0, 0.01);
    EXPECT_NEAR(assets::srgb_to_lab(0, 0, 0).l, 0.0, 1e-9);
    // sRGB red, a reference value of the standard: L* 53.24, a* 80.09, b* 67.20.
    const Lab red = assets::srgb_to_lab(255, 0, 0);
    EXPECT_NEAR(red.l, 53.24, 0.05);
    EXPECT_NEAR(red.a, 80.09, 0.1);
    EXPECT_NEAR(red.b, 67.20, 0.1);
}

TEST(Dichromacy, GreysLookTheSameToEveryone) {
    const std::uint8_t greys[][3] = {{0, 0, 0}, {21, 21, 21}, {42, 42, 42}, {63, 63, 63}};
    for (const auto& grey : greys) {
        const Lab normal = assets::seen_as(grey, assets::Vision::normal);
        for (assets::Vision vision : assets::kVisions) {
            EXPECT_LT(assets::ciede2000(normal, assets::seen_as(grey, vision)), 0.5)
                << assets::vision_name(vision) << " grey " << int{grey[0]};
        }
    }
}

// The classic confusions: red and green for protanopes and deuteranopes, blue and green
// for tritanopes, while people with normal vision see them far apart.
TEST(Dichromacy, BringsTheKnownConfusionColoursTogether) {
    const std::uint8_t red[3] = {50, 25, 0}, green[3] = {30, 33, 0};
    const std::uint8_t blue[3] = {0, 40, 63}, teal[3] = {0, 44, 44};
    auto difference = [](const std::uint8_t* a, const std::uint8_t* b, assets::Vision v) {
        return assets::ciede2000(assets::seen_as(a, v), assets::seen_as(b, v));
    };
    EXPECT_GT(difference(red, green, assets::Vision::normal), 15.0);
    EXPECT_LT(difference(red, green, assets::Vision::deuteranopia), 5.0);
    EXPECT_LT(difference(red, green, assets::Vision::protanopia), 8.0);
    EXPECT_GT(difference(blue, teal, assets::Vision::normal), 10.0);
    EXPECT_LT(difference(blue, teal, assets::Vision::tritanopia),
              difference(blue, teal, assets::Vision::normal) / 2);
}

}  // namespace
