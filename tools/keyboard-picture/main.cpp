// tarvelix-keyboard-picture FONT PALETTE OUT.png: draws the main block of a Nordic ISO
// keyboard with each worm's two keys filled in the worm's colour (entries 1 to 8 of the
// palette file) and a legend below, with the library's own routines, and saves it as PNG.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "files/png_pictures.h"
#include "tarvelix/headless.h"
#include "tarvelix/tarvelix.h"
#include "version_option.h"

using namespace tarvelix;

namespace {

// Given for a wrong argument count and for an unreadable font; a failed display set-up or PNG
// write gives 1.
constexpr int kExitBadUse = 2;
constexpr std::uint8_t kMode640x480 = 1;
constexpr int kUnit = 40;            // pixels per key width unit (one letter key)
// Ten pixels, so every width in quarters comes out in whole pixels: Tab's 6 quarters are 60.
constexpr int kQuarter = kUnit / 4;  // key widths are given in quarter units
constexpr int kMargin = 20;
constexpr int kRows = 5;
constexpr int kGlyph = 8;
constexpr int kPictureWidth = 640;
// 20 + 5 * 40 + 16 = 236: the legend starts 16 pixels below the last row of keys.
constexpr int kLegendTop = kMargin + kRows * kUnit + 16;
constexpr int kLegendRowHeight = 20;
// Four columns take 600 pixels, as much as the 15 key units above them, which leaves a 20-pixel
// margin on both sides of the 640-pixel picture.
constexpr int kLegendColumnWidth = 150;
// 236 + 2 * 20 + 10 = 286 rows, fewer than the screen mode has; save() writes only these.
constexpr int kPictureHeight = kLegendTop + 2 * kLegendRowHeight + 10;
constexpr int kWorms = 8;

// Colour entries of our own for the keyboard itself, set after the palette file is read.
constexpr std::uint8_t kBackground = 250;
constexpr std::uint8_t kKeyBody = 251;
constexpr std::uint8_t kKeyEdge = 252;
constexpr std::uint8_t kLabel = 253;
// Entry 0 lies outside the 250 to 253 block but is also set by set_colours, so the labels on worm
// keys are black whatever the palette file holds.
constexpr std::uint8_t kDarkLabel = 0;

// The worm colours used when the palette file cannot be read.
constexpr std::uint8_t kFallbackWormColours[kWorms][3] = {{60, 36, 0},  {27, 39, 63}, {3, 63, 36},
                                                          {60, 3, 33},  {63, 63, 18}, {39, 18, 60},
                                                          {12, 51, 57}, {63, 3, 6}};

// Code page 437 labels (upper case, as printed on keys).
constexpr char kUmlautCapitalA[] = "\x8E";
constexpr char kUmlautCapitalO[] = "\x99";
constexpr char kRingCapitalA[] = "\x8F";
constexpr char kHalf[] = "\xAB";

// One key as draw_key needs it. Its position is not stored: draw_keyboard finds it by adding up
// the widths to its left.
struct Key {
    std::string label;
    int quarters;  // width in quarter units
    int worm;      // 1 to 8 for a worm's key, 0 otherwise
};

// The worms' keys, left then right: q w, z x, c v, n m, k l, a-umlaut ', 1 2, 8 9.
const char* const kWormKeys[kWorms][2] = {{"Q", "W"}, {"Z", "X"}, {"C", "V"},
                                          {"N", "M"}, {"K", "L"}, {kUmlautCapitalA, "'"},
                                          {"1", "2"}, {"8", "9"}};

// Compares whole labels and counts from 1, so that 0 can mean a plain key: "'" gives 6, "Tab" and
// the blank keys give 0. A worm's key is coloured only if it is spelled alike in kWormKeys and
// keyboard_rows.
int worm_of(const std::string& label) {
    for (int worm = 0; worm < kWorms; ++worm) {
        if (label == kWormKeys[worm][0] || label == kWormKeys[worm][1]) return worm + 1;
    }
    return 0;
}

// Takes label and width pairs and looks up the worm from the label, so the row tables need not
// repeat who owns which key.
std::vector<Key> row_of(const std::vector<std::pair<std::string, int>>& keys) {
    std::vector<Key> row;
    for (const auto& key : keys) row.push_back({key.first, key.second, worm_of(key.first)});
    return row;
}

// The rows of the main block; the ISO Enter key spans rows 1 and 2 and is drawn apart.
std::vector<std::vector<Key>> keyboard_rows() {
    // Rows 0, 3 and 4 add up to 60 quarters, the full 600 pixels. Row 1 stops at 54 and row 2 at
    // 55, which leaves 6 and 5 quarters for Enter; changing a width in those two rows moves the
    // keys against it.
    return {
        row_of({{kHalf, 4},
                {"1", 4},
                {"2", 4},
                {"3", 4},
                {"4", 4},
                {"5", 4},
                {"6", 4},
                {"7", 4},
                {"8", 4},
                {"9", 4},
                {"0", 4},
                {"+", 4},
                {"`", 4},
                {"Back", 8}}),
        row_of({{"Tab", 6},
                {"Q", 4},
                {"W", 4},
                {"E", 4},
                {"R", 4},
                {"T", 4},
                {"Y", 4},
                {"U", 4},
                {"I", 4},
                {"O", 4},
                {"P", 4},
                {kRingCapitalA, 4},
                {"^", 4}}),
        row_of({{"Caps", 7},
                {"A", 4},
                {"S", 4},
                {"D", 4},
                {"F", 4},
                {"G", 4},
                {"H", 4},
                {"J", 4},
                {"K", 4},
                {"L", 4},
                {kUmlautCapitalO, 4},
                {kUmlautCapitalA, 4},
                {"'", 4}}),
        row_of({{"Shift", 5},
                {"<", 4},
                {"Z", 4},
                {"X", 4},
                {"C", 4},
                {"V", 4},
                {"B", 4},
                {"N", 4},
                {"M", 4},
                {",", 4},
                {".", 4},
                {"-", 4},
                {"Shift", 11}}),
        row_of({{"Ctrl", 5},
                {"", 5},
                {"Alt", 5},
                {"", 25},
                {"AltGr", 5},
                {"", 5},
                {"", 5},
                {"Ctrl", 5}}),
    };
}

void centred_text(int x, int y, int width, int height, const std::string& text,
                  std::uint8_t colour) {
    // Counts one glyph per byte, which holds because the labels are in code page 437. A UTF-8
    // label would be measured too wide. "Q" on a 40-pixel key starts (40 - 8) / 2 = 16 pixels in.
    const int text_width = static_cast<int>(text.size()) * kGlyph;
    textxy(x + (width - text_width) / 2, y + (height - kGlyph) / 2, text.c_str(), colour);
}

void draw_key_body(int x1, int y1, int x2, int y2, int worm) {
    // The worm's number is itself the palette entry, 1 to 8, so no colour table is needed here.
    const std::uint8_t fill = worm > 0 ? static_cast<std::uint8_t>(worm) : kKeyBody;
    bar(static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1), static_cast<std::int16_t>(x2),
        static_cast<std::int16_t>(y2), fill);
    // Drawn after the fill because both use the same corners; the other way round the bar would
    // paint over the edge.
    rectangle(x1, y1, x2, y2, kKeyEdge);
}

void draw_key(int x, int y, const Key& key) {
    const int width = key.quarters * kQuarter;
    // The body is inset within its cell: a 40-pixel key at x covers x + 2 to x + 37, so
    // neighbouring keys stand four pixels apart. The label is centred in the whole cell.
    draw_key_body(x + 2, y + 2, x + width - 3, y + kUnit - 3, key.worm);
    centred_text(x, y, width, kUnit, key.label, key.worm > 0 ? kDarkLabel : kLabel);
}

// The ISO Enter key: 1.5 units wide in row 1, 1.25 units in row 2, one key.
void draw_enter(int row1_x, int row1_y) {
    // The right edge of the 15-unit block less the usual inset: 20 + 600 - 3 = 617, level with the
    // Back key above.
    const int right = kMargin + 15 * kUnit - 3;
    // Row 2's keys end after 55 quarters, at 20 + 550 = 570, and the inset makes 572. This repeats
    // the sum of that row's widths and must change with it.
    const int narrow_left = kMargin + 55 * kQuarter + 2;
    draw_key_body(row1_x + 2, row1_y + 2, right, row1_y + kUnit - 3, 0);
    draw_key_body(narrow_left, row1_y + 2, right, row1_y + 2 * kUnit - 3, 0);
    // The upper box has its lower edge at row1_y + 37, which would cut across the tall box. This
    // fill, down to row1_y + 40, removes it there but starts and stops a pixel inside the outer
    // edges.
    bar(static_cast<std::int16_t>(narrow_left + 1), static_cast<std::int16_t>(row1_y + 3),
        static_cast<std::int16_t>(right - 1), static_cast<std::int16_t>(row1_y + kUnit), kKeyBody);
    centred_text(row1_x, row1_y, right - row1_x, kUnit, "Enter", kLabel);
}

void draw_keyboard() {
    const auto rows = keyboard_rows();
    for (int r = 0; r < kRows; ++r) {
        int x = kMargin;
        const int y = kMargin + r * kUnit;
        for (const Key& key : rows[r]) {
            draw_key(x, y, key);
            x += key.quarters * kQuarter;
        }
        // After row 1, x has advanced to 20 + 540 = 560, which is where Enter begins. Row 2 is
        // drawn later but ends left of Enter's lower part.
        if (r == 1) draw_enter(x, y);
    }
}

void draw_legend() {
    for (int worm = 0; worm < kWorms; ++worm) {
        const int x = kMargin + (worm % 4) * kLegendColumnWidth;
        const int y = kLegendTop + (worm / 4) * kLegendRowHeight;
        const auto colour = static_cast<std::uint8_t>(worm + 1);
        bar(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
            static_cast<std::int16_t>(x + 11), static_cast<std::int16_t>(y + 11), colour);
        const std::string text = "worm " + std::to_string(worm + 1) + "  " + kWormKeys[worm][0] +
                                 " " + kWormKeys[worm][1];
        // Two pixels down centres the 8-pixel glyphs beside the colour square.
        textxy(x + 18, y + 2, text.c_str(), colour);
    }
}

void set_colours(const char* palette_file) {
    load_pal(palette_file);
    // load_pal's result is read from the message it leaves in Vesa, so this text must match the
    // library's exactly. An unreadable palette is not fatal, unlike an unreadable font.
    if (std::strcmp(Vesa.errormsg, "LOAD_PAL FILEERROR") == 0) {
        std::fprintf(stderr,
                     "tarvelix-keyboard-picture: %s unreadable, using built-in worm colours\n",
                     palette_file);
        for (int worm = 0; worm < kWorms; ++worm) {
            const auto* c = kFallbackWormColours[worm];
            setcolor(static_cast<std::uint8_t>(worm + 1), c[0], c[1], c[2]);
        }
    }
    // These come after the palette is loaded, so they replace whatever the file gave for entries 0
    // and 250 to 253. Components run from 0 to 63, as in VGA colour registers.
    setcolor(kDarkLabel, 0, 0, 0);
    setcolor(kBackground, 3, 3, 4);
    setcolor(kKeyBody, 11, 11, 13);
    setcolor(kKeyEdge, 22, 22, 25);
    setcolor(kLabel, 52, 52, 54);
}

bool save(const char* path) {
    png_pictures::Picture picture;
    picture.width = kPictureWidth;
    picture.height = kPictureHeight;
    // One straight copy from the top of the buffer works because the picture is as wide as the
    // screen mode; a narrower picture would need copying row by row.
    picture.pixels.assign(Vesa.buffert, Vesa.buffert + kPictureWidth * kPictureHeight);
    // The registers hold what setcolor and load_pal left there, so this has to follow set_colours.
    // The PNG needs their components widened.
    picture.palette = png_pictures::widen_palette(tarvelix::headless::colour_registers());
    std::string error;
    if (!png_pictures::write_png(path, picture, &error)) {
        std::fprintf(stderr, "tarvelix-keyboard-picture: %s\n", error.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Comes before the argument count, which a lone version option would fail.
    if (programs::print_version_if_asked(argc, argv, "tarvelix-keyboard-picture")) return 0;
    if (argc != 4) {
        std::fprintf(stderr, "Usage: tarvelix-keyboard-picture FONT PALETTE OUT.png\n");
        return kExitBadUse;
    }
    if (loadtext(argv[1]) != 0) {
        std::fprintf(stderr, "tarvelix-keyboard-picture: cannot read the font %s\n", argv[1]);
        return kExitBadUse;
    }
    if (init(kMode640x480) != 0) {
        std::fprintf(stderr, "tarvelix-keyboard-picture: display set-up failed\n");
        return 1;
    }
    set_colours(argv[2]);
    // Fills the screen, so it must precede all drawing.
    cls(kBackground);
    draw_keyboard();
    draw_legend();
    return save(argv[3]) ? 0 : 1;
}
