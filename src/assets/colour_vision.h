// How far apart colours look, for people with normal colour vision and for the three
// dichromacies (protanopia, deuteranopia, tritanopia), to check the worm colours.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace assets {

// A colour in CIE L*a*b* (D65 white).
struct Lab {
    double l;
    double a;
    double b;
};

enum class Vision { normal, protanopia, deuteranopia, tritanopia };
constexpr std::array<Vision, 4> kVisions = {Vision::normal, Vision::protanopia,
                                            Vision::deuteranopia, Vision::tritanopia};

// "normal", "protanopia", ...
const char* vision_name(Vision vision);

// An sRGB colour of 8-bit components as L*a*b*.
Lab srgb_to_lab(double red, double green, double blue);

// A colour register entry (components 0 to 63) as a person with that vision sees it,
// in L*a*b*: the complete dichromacy simulations of Machado, Oliveira and Fernandes
// (2009), applied in linear RGB.
Lab seen_as(const std::uint8_t* entry6, Vision vision);

// The CIEDE2000 colour difference of two colours: about 1 is just noticeable, above 10
// clearly different colours.
double ciede2000(const Lab& first, const Lab& second);

// The closest pair among a set of colours under one vision.
struct ClosestPair {
    double difference;
    int first;  // indices into the set
    int second;
};

// The worm colours (palette entries 1 to 8) against each other, white (63, 63, 63),
// black (0) and the border (entry 15): for each vision the closest pair among them.
// In the set, 0 to 7 are worms 1 to 8, 8 is white, 9 black and 10 the border.
constexpr int kWormColourCount = 8;
constexpr int kCheckedWhite = 8;
constexpr int kCheckedBlack = 9;
constexpr int kCheckedBorder = 10;
std::vector<ClosestPair> closest_worm_colours(const std::uint8_t* palette);

// A readable table of the check above, one line per vision.
std::string worm_colour_report(const std::uint8_t* palette);

}  // namespace assets
