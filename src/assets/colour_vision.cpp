// Colour differences and dichromacy simulation (see colour_vision.h).
#include "assets/colour_vision.h"

#include <cmath>
#include <cstdio>

#include "files/png_pictures.h"

namespace assets {
namespace {

using Matrix = std::array<std::array<double, 3>, 3>;

constexpr double kPi = 3.14159265358979323846;

// Linear RGB to linear RGB as seen with each complete dichromacy (severity 1).
constexpr Matrix kProtanopia = {{{0.152286, 1.052583, -0.204868},
                                 {0.114503, 0.786281, 0.099216},
                                 {-0.003882, -0.048116, 1.051998}}};
// Each row of the three matrices adds up to 1 within a millionth, so white, black and greys come
// out practically unchanged. An edited coefficient should keep that sum.
constexpr Matrix kDeuteranopia = {{{0.367322, 0.860646, -0.227968},
                                   {0.280085, 0.672501, 0.047413},
                                   {-0.011820, 0.042940, 0.968881}}};
constexpr Matrix kTritanopia = {{{1.255528, -0.076749, -0.178779},
                                 {-0.078411, 0.930809, 0.147602},
                                 {0.004733, 0.691367, 0.303900}}};

// The D65 white point of sRGB in XYZ.
constexpr double kWhiteX = 0.95047;
// These three values equal the row sums of the matrix in linear_to_lab, so linear (1, 1, 1) gives
// ratios of 1 and thus L 100 with a and b at 0. Change the two together.
constexpr double kWhiteY = 1.0;
constexpr double kWhiteZ = 1.08883;

// Undoes the sRGB curve: 0 to 255 becomes 0 to 1. The straight part near black covers components
// up to 10, as 0.04045 * 255 is about 10.3.
double to_linear(double component8) {
    const double c = component8 / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The inverse of to_linear, with clamping first: -0.1 gives 0 and 1.1 gives 255. The result is not
// rounded to a whole number.
double to_srgb8(double linear) {
    const double c = linear <= 0.0 ? 0.0 : linear >= 1.0 ? 1.0 : linear;
    const double s = c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
    return 255.0 * s;
}

// The two branches meet at kEpsilon, where kKappa * t is 8 and both give 6/29. For t = 0 the
// result is 16/116, which makes the L of black exactly 0.
double lab_f(double t) {
    constexpr double kEpsilon = 216.0 / 24389.0;
    constexpr double kKappa = 24389.0 / 27.0;
    return t > kEpsilon ? std::cbrt(t) : (kKappa * t + 16.0) / 116.0;
}

Lab linear_to_lab(double r, double g, double b) {
    const double x = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b;
    const double fx = lab_f(x / kWhiteX), fy = lab_f(y / kWhiteY), fz = lab_f(z / kWhiteZ);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

// Null stands for normal vision, where no matrix is to be applied.
const Matrix* simulation(Vision vision) {
    switch (vision) {
        case Vision::protanopia:
            return &kProtanopia;
        case Vision::deuteranopia:
            return &kDeuteranopia;
        case Vision::tritanopia:
            return &kTritanopia;
        case Vision::normal:
            break;
    }
    return nullptr;
}

double degrees(double radians) {
    return radians * 180.0 / kPi;
}
double radians(double degrees) {
    return degrees * kPi / 180.0;
}

}  // namespace

const char* vision_name(Vision vision) {
    switch (vision) {
        case Vision::protanopia:
            return "protanopia";
        case Vision::deuteranopia:
            return "deuteranopia";
        case Vision::tritanopia:
            return "tritanopia";
        case Vision::normal:
            break;
    }
    return "normal";
}

Lab srgb_to_lab(double red, double green, double blue) {
    return linear_to_lab(to_linear(red), to_linear(green), to_linear(blue));
}

Lab seen_as(const std::uint8_t* entry6, Vision vision) {
    double rgb[3];
    for (int c = 0; c < 3; ++c) rgb[c] = to_linear(png_pictures::widen_component(entry6[c]));
    const Matrix* m = simulation(vision);
    // Normal vision skips the matrix and the trip through sRGB, whose purpose is the clamping in
    // to_srgb8.
    if (m == nullptr) return linear_to_lab(rgb[0], rgb[1], rgb[2]);
    double seen[3];
    for (int row = 0; row < 3; ++row) {
        seen[row] = (*m)[row][0] * rgb[0] + (*m)[row][1] * rgb[1] + (*m)[row][2] * rgb[2];
    }
    // A simulated colour can leave the screen's gamut; it is seen as the nearest one shown.
    return srgb_to_lab(to_srgb8(seen[0]), to_srgb8(seen[1]), to_srgb8(seen[2]));
}

// The result is the same with the two colours exchanged. Hues are in degrees throughout and are
// turned into radians only for the sines and cosines.
double ciede2000(const Lab& first, const Lab& second) {
    const double c1 = std::hypot(first.a, first.b), c2 = std::hypot(second.a, second.b);
    const double c_mean = (c1 + c2) / 2.0;
    const double c7 = std::pow(c_mean, 7.0);
    // Near 0.5 for greyish pairs and near 0 for vivid ones, so that a is stretched mainly close to
    // grey. The added 25 to the 7th keeps the divisor above zero for two pure greys.
    const double g = 0.5 * (1.0 - std::sqrt(c7 / (c7 + std::pow(25.0, 7.0))));
    const double a1 = (1.0 + g) * first.a, a2 = (1.0 + g) * second.a;
    const double cp1 = std::hypot(a1, first.b), cp2 = std::hypot(a2, second.b);
    // Brings atan2's -180 to 180 into 0 to 360, so -90 becomes 270. A grey has no hue and gets 0,
    // which the mean hue below relies on.
    auto hue = [](double b, double a) {
        if (a == 0.0 && b == 0.0) return 0.0;
        const double h = degrees(std::atan2(b, a));
        return h < 0.0 ? h + 360.0 : h;
    };
    const double hp1 = hue(first.b, a1), hp2 = hue(second.b, a2);

    const double dl = second.l - first.l;
    const double dc = cp2 - cp1;
    double dh = 0.0;
    if (cp1 * cp2 != 0.0) {
        dh = hp2 - hp1;
        // Takes the shorter way round the circle: from 350 to 10 the plain difference is -340,
        // which becomes 20.
        if (dh > 180.0) dh -= 360.0;
        if (dh < -180.0) dh += 360.0;
    }
    const double dhh = 2.0 * std::sqrt(cp1 * cp2) * std::sin(radians(dh / 2.0));

    const double l_mean = (first.l + second.l) / 2.0;
    const double cp_mean = (cp1 + cp2) / 2.0;
    // If one colour is grey its hue is 0, so the sum is already the other colour's hue and must
    // not be halved.
    double hp_mean = hp1 + hp2;
    if (cp1 * cp2 != 0.0) {
        if (std::fabs(hp1 - hp2) <= 180.0) {
            hp_mean /= 2.0;
        } else {
            // The hues lie across the 0 mark, so half the sum would point the opposite way. 350
            // and 10 give 0 and not 180; 300 and 10 give (310 + 360) / 2 = 335.
            hp_mean = hp_mean < 360.0 ? (hp_mean + 360.0) / 2.0 : (hp_mean - 360.0) / 2.0;
        }
    }
    const double t = 1.0 - 0.17 * std::cos(radians(hp_mean - 30.0)) +
                     0.24 * std::cos(radians(2.0 * hp_mean)) +
                     0.32 * std::cos(radians(3.0 * hp_mean + 6.0)) -
                     0.20 * std::cos(radians(4.0 * hp_mean - 63.0));
    // A bump centred on hue 275, in the blues: 30 there and about 11 at 25 degrees to either side.
    // It drives rt, which is zero or negative and couples the chroma and hue differences.
    const double d_theta = 30.0 * std::exp(-std::pow((hp_mean - 275.0) / 25.0, 2.0));
    const double cp7 = std::pow(cp_mean, 7.0);
    const double rc = 2.0 * std::sqrt(cp7 / (cp7 + std::pow(25.0, 7.0)));
    const double l50 = (l_mean - 50.0) * (l_mean - 50.0);
    const double sl = 1.0 + 0.015 * l50 / std::sqrt(20.0 + l50);
    const double sc = 1.0 + 0.045 * cp_mean;
    const double sh = 1.0 + 0.015 * cp_mean * t;
    const double rt = -std::sin(radians(2.0 * d_theta)) * rc;
    const double tl = dl / sl, tc = dc / sc, th = dhh / sh;
    return std::sqrt(tl * tl + tc * tc + th * th + rt * tc * th);
}

// The palette must reach at least to the end of entry 15, which is 48 bytes. Results come in the
// order of kVisions, and worm_colour_report pairs them by index.
std::vector<ClosestPair> closest_worm_colours(const std::uint8_t* palette) {
    constexpr std::uint8_t kWhite[3] = {63, 63, 63};
    constexpr int kBorderEntry = 15;
    std::vector<const std::uint8_t*> entries;
    for (int worm = 1; worm <= kWormColourCount; ++worm) entries.push_back(palette + 3 * worm);
    // From here the order must match kCheckedWhite, kCheckedBlack and kCheckedBorder (8, 9, 10),
    // as the pairs are returned as positions in this list.
    entries.push_back(kWhite);
    entries.push_back(palette);
    entries.push_back(palette + 3 * kBorderEntry);
    std::vector<ClosestPair> result;
    for (Vision vision : kVisions) {
        std::vector<Lab> seen;
        for (const std::uint8_t* entry : entries) seen.push_back(seen_as(entry, vision));
        // Starts far above real differences, so the first pair compared replaces it.
        ClosestPair closest{1e9, 0, 0};
        // Every pair that involves a worm; white, black and the border among themselves
        // do not matter here.
        for (int i = 0; i < kWormColourCount; ++i) {
            // Starting at i + 1 takes each pair once and skips a colour against itself: 28 pairs
            // of worms and 24 of a worm with the other three, 52 in all.
            for (int j = i + 1; j < static_cast<int>(seen.size()); ++j) {
                const double d = ciede2000(seen[i], seen[j]);
                // On a tie the pair found first stays.
                if (d < closest.difference) closest = {d, i, j};
            }
        }
        result.push_back(closest);
    }
    return result;
}

std::string worm_colour_report(const std::uint8_t* palette) {
    auto name = [](int member) -> std::string {
        if (member < kWormColourCount) return "worm colour " + std::to_string(member + 1);
        if (member == kCheckedWhite) return "white";
        if (member == kCheckedBlack) return "black";
        return "border colour 15";
    };
    std::string report =
        "Closest pair among worm colours 1-8, white, black and border 15 (CIEDE2000):\n";
    const std::vector<ClosestPair> pairs = closest_worm_colours(palette);
    for (std::size_t v = 0; v < pairs.size(); ++v) {
        char line[160];
        // The strings from name live until the call ends, so their c_str pointers stay valid while
        // the line is formatted. The 13 columns hold the longest vision name, deuteranopia, with
        // 12 letters.
        std::snprintf(line, sizeof line, "  %-13s %5.1f  (%s and %s)\n", vision_name(kVisions[v]),
                      pairs[v].difference, name(pairs[v].first).c_str(),
                      name(pairs[v].second).c_str());
        report += line;
    }
    return report;
}

}  // namespace assets
