// The library gallery (see gallery.h).
#include "assets/gallery.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "draw/zones.h"
#include "files/whole_files.h"
#include "tarvelix/tarvelix.h"

namespace assets {

using namespace tarvelix;

namespace {

// Draws a 640 x 480 sampler of the library's drawing, text, image, zone and screen file calls and
// copies it out as a palettised picture. draw_gallery loads the font, sets the mode, loads the
// palette and the image, then calls the panel functions, which take their places from panel(). All
// of them draw on the one screen in Vesa and share the obj slots. Order matters: two panels'
// pixels are captured by later steps, and the compressed screen comes last because it saves,
// clears and reloads everything drawn.
constexpr std::uint8_t kMode640x480 = 1;

// Entries of creator.pal.
constexpr std::uint8_t kBlack = 0;
constexpr std::uint8_t kFrame = 15;
constexpr std::uint8_t kViolet = 16;  // 16 entries, dim to bright
// Code that adds to this must stay within 15, or it leaves the ramp.
constexpr std::uint8_t kSun = 32;     // 16 entries, red to yellow
constexpr std::uint8_t kGrey = 64;    // 16 entries, dim to bright
constexpr std::uint8_t kLabel = 254;
constexpr std::uint8_t kWhite = 255;
constexpr std::uint8_t kDarkBlue = 105;  // colour cube entries of default.pal
constexpr std::uint8_t kDeepRed = 160;
constexpr std::uint8_t kGreen = 188;

// The panels: three rows of 144 x 144 in the first three columns, and a fourth column
// 160 wide. A margin of 24 pixels round them leaves room for the images cut at the
// screen's edges.
constexpr int kMargin = 24;
// Down the screen: 24 + 3 x 144 + 24 = 480.
constexpr int kPanel = 144;
// Across the screen: 24 + 3 x 144 + 160 + 24 = 640, so a change to one of these sizes needs a
// change to another.
constexpr int kWidePanel = 160;
constexpr int kLineHeight = 10;

// Image slots used by the gallery.
constexpr int kTitleSlot = 0;
constexpr int kBadgeSlot = 1;
constexpr int kCaptureSlot = 2;

// Half of it is 24, the same as kMargin, so a badge centred on a screen edge fills the margin and
// does not reach into a panel.
constexpr int kBadgeSize = 48;

// Covers the pixels x to x + w - 1 and y to y + h - 1.
struct Panel {
    int x, y, w, h;
    int cx() const { return x + w / 2; }
    // The middle of the space under the label, not of the panel: for a height of 144 it is y + 77
    // rather than y + 72.
    int cy() const { return y + (h + kLineHeight) / 2; }
};

// The column's offset uses kPanel throughout, which holds because the wide column is the last.
// panel(3, 0, 2) gives x = 456, y = 24, 160 wide and 288 high.
Panel panel(int column, int row, int rows = 1) {
    const int width = column == 3 ? kWidePanel : kPanel;
    return {kMargin + column * kPanel, kMargin + row * kPanel, width, rows * kPanel};
}

void text(int x, int y, const std::string& line, std::uint8_t colour = kWhite) {
    textxy(x, y, line.c_str(), colour);
}

// The panel's outline and its label on the top row.
void frame(const Panel& p, const char* label) {
    // The - 1 ends the outline on the panel's own last pixel: column 0 ends at 167 and column 1
    // starts at 168, so neighbouring outlines do not cover each other.
    rectangle(p.x, p.y, p.x + p.w - 1, p.y + p.h - 1, kFrame);
    text(p.x + 4, p.y + 4, label, kLabel);
}

void draw_lines(const Panel& p) {
    frame(p, "line");
    constexpr int kRays = 36;
    constexpr int kLength = 56;
    for (int i = 0; i < kRays; ++i) {
        const double angle = 2 * 3.14159265358979 * i / kRays;
        // Rounded to the nearest pixel; a plain cast would cut towards zero and pull the ray tips
        // in towards the centre.
        const int x = p.cx() + static_cast<int>(std::lround(kLength * std::cos(angle)));
        const int y = p.cy() + static_cast<int>(std::lround(kLength * std::sin(angle)));
        // The colours run through entries 1 to 8 and start again, so ray 8 has the colour of ray
        // 0.
        line(static_cast<std::int16_t>(p.cx()), static_cast<std::int16_t>(p.cy()),
             static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
             static_cast<std::uint8_t>(1 + i % 8));
    }
}

void draw_rectangles_and_bars(const Panel& p) {
    frame(p, "rectangle, bar");
    for (int i = 0; i < 4; ++i) {
        // Each step moves all four sides in by 6, so the squares shrink from 56 to 20 between
        // opposite sides.
        const int inset = 6 * i;
        rectangle(p.x + 8 + inset, p.y + 20 + inset, p.x + 64 - inset, p.y + 76 - inset,
                  static_cast<std::uint8_t>(1 + i));
    }
    bar(static_cast<std::int16_t>(p.x + 80), static_cast<std::int16_t>(p.y + 20),
        static_cast<std::int16_t>(p.x + 136), static_cast<std::int16_t>(p.y + 76), kDarkBlue);
    // Lies within the first bar, so it has to be drawn after it to be seen.
    bar(static_cast<std::int16_t>(p.x + 92), static_cast<std::int16_t>(p.y + 32),
        static_cast<std::int16_t>(p.x + 124), static_cast<std::int16_t>(p.y + 64), kSun + 10);
    text(p.x + 8, p.y + 86, "bars 1-5 wide:");
    for (int width = 1; width <= 5; ++width) {
        const int x = p.x + 8 + (width - 1) * 26;
        // Both end columns are drawn, hence the - 1: a width of 3 covers x + 4 to x + 6.
        bar(static_cast<std::int16_t>(x + 4), static_cast<std::int16_t>(p.y + 98),
            static_cast<std::int16_t>(x + 4 + width - 1), static_cast<std::int16_t>(p.y + 126),
            static_cast<std::uint8_t>(width + 2));
        char digit[2] = {static_cast<char>('0' + width), '\0'};
        text(x + 8, p.y + 118, digit);
    }
}

void draw_ellipses(const Panel& p) {
    frame(p, "ellipse, circle");
    ellipse(p.cx(), p.cy(), 64, 28, 5);
    ellipse(p.cx(), p.cy(), 24, 56, 7);
    // Radii 8, 16, 24, 32 and 40 give kSun + 2, 5, 8, 10 and 13, all inside the 16 entries of the
    // ramp.
    for (int r = 8; r <= 40; r += 8)
        circle(p.cx(), p.cy(), r, static_cast<std::uint8_t>(kSun + r / 3));
}

void draw_fill(const Panel& p) {
    frame(p, "fill");
    // A ring between an ellipse and a circle: each fill stays inside its closed half.
    ellipse(p.cx(), p.cy() - 4, 60, 44, kWhite);
    circle(p.cx() + 18, p.cy() - 4, 18, kWhite);
    // Two lines across the ring split it into an upper and a lower half.
    const auto middle = static_cast<std::int16_t>(p.cy() - 4);
    // The circle has radius 18 and its centre at cx + 18, so it spans cx to cx + 36. The lines
    // stop at those two points and at the ellipse's ends, cx - 60 and cx + 60; a gap at any of
    // them would let one half's fill run into the other.
    line(static_cast<std::int16_t>(p.cx() - 60), middle, static_cast<std::int16_t>(p.cx()), middle,
         kWhite);
    line(static_cast<std::int16_t>(p.cx() + 36), middle, static_cast<std::int16_t>(p.cx() + 60),
         middle, kWhite);
    // Both starting points lie in the ring left of the circle, 16 pixels above and 16 below the
    // dividing line. The outlines must be complete by now, as they are what stops the fill.
    const std::uint8_t upper = fill(p.cx() - 30, p.cy() - 20, kDeepRed);
    const std::uint8_t lower = fill(p.cx() - 30, p.cy() + 12, kGreen);
    // fill returns 0 when it succeeds. A failure is shown in the picture alone; draw_gallery does
    // not fail for it.
    text(p.x + 8, p.y + p.h - 14, upper == 0 && lower == 0 ? "two halves filled" : "FILL FAILED");
}

void draw_glyphs(const Panel& p) {
    frame(p, "printchar: font");
    constexpr int kColumns = 16;
    constexpr int kCell = 8;
    const int left = p.x + (p.w - kColumns * kCell) / 2;
    for (int code = 32; code < 256; ++code) {
        const int index = code - 32;
        // Code 65 has index 33, so it goes to column 1 of row 2, at left + 8 and p.y + 38. Every
        // other row is grey, which keeps the closely set rows apart for the eye.
        printchar(left + index % kColumns * kCell, p.y + 20 + index / kColumns * (kCell + 1),
                  static_cast<std::uint8_t>(code), index / kColumns % 2 == 0 ? kWhite : kGrey + 12);
    }
}

void draw_text(const Panel& p) {
    frame(p, "textxy");
    // Code page 437: U with diaeresis is 154 (octal 232, since a hex escape would swallow
    // the "be" after it).
    const char* lines[] = {"Hello, worms!", "R\x84ksm\x94rg\x86s", "\232ber caf\x82",
                           "gar\x87on \x85 \x8A"};
    for (int i = 0; i < 4; ++i)
        text(p.x + 10, p.y + 22 + i * kLineHeight, lines[i], kSun + 15 - 2 * i);
    // A box of box-drawing characters round two lines.
    const int top = p.y + 70;
    // The box's lines are 8 pixels apart, the height of a glyph, instead of kLineHeight, so that
    // its sides join without gaps.
    text(p.x + 10, top, "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB", kWhite);
    text(p.x + 10, top + 8, "\xBA TARVELIX 32  \xBA", kWhite);
    text(p.x + 10, top + 16, "\xC7\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB6",
         kWhite);
    text(p.x + 10, top + 24, "\xBA \xB0\xB1\xB2\xDB \xDC\xDF\xDD\xDE \xFE  \xBA", kWhite);
    text(p.x + 10, top + 32, "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC",
         kWhite);
}

// Captures the middle of the ellipse panel and draws it twice, the copy from a slot
// prepared with getimage_empty.
void draw_capture(const Panel& p, const Panel& source) {
    frame(p, "_GETIMAGE");
    constexpr int kWidth = 64, kHeight = 48;
    const int x1 = source.cx() - kWidth / 2, y1 = source.cy() - kHeight / 2;
    getimage_empty(kWidth * kHeight, kCaptureSlot);
    // Without a slot the panel keeps just its frame, and the gallery goes on.
    if (obj[kCaptureSlot] == nullptr) return;
    // The corners are both included, so the - 1 makes it 64 x 48 pixels, the 3072 the slot was
    // made for.
    _GETIMAGE(x1, y1, x1 + kWidth - 1, y1 + kHeight - 1, obj[kCaptureSlot]);
    putimage(p.x + 8, p.y + 24, kCaptureSlot);
    putimage(p.x + p.w - 8 - kWidth, p.y + 24 + kHeight + 8, kCaptureSlot);
    text(p.x + 8, p.y + p.h - 24, "\"ellipse\" again");
    text(p.x + 8, p.y + p.h - 14, "with putimage");
}

void draw_title(const Panel& p) {
    frame(p, "load_obj,putimage");
    text(p.x + 4, p.y + 16, "image file creator:");
    // The placing takes the picture to be 155 x 153 pixels. draw_cut_images repeats the horizontal
    // sum and the 32, so the two must change together.
    putimage(p.x + (p.w - 155) / 2 + 1, p.y + 32, kTitleSlot);
    const int y = p.y + 32 + 153 + 12;
    text(p.x + 4, y, "A corner of it is");
    text(p.x + 4, y + kLineHeight, "cut off at each of");
    text(p.x + 4, y + 2 * kLineHeight, "the screen's four");
    text(p.x + 4, y + 3 * kLineHeight, "edges, at their");
    text(p.x + 4, y + 4 * kLineHeight, "middles.");
}

// A corner of the title picture, captured, then drawn half off the screen at the
// middle of each edge.
void draw_cut_images() {
    const Panel& title = panel(3, 0, 2);
    // Finds the picture where draw_title put it, then goes 53 pixels right and 56 down into it: x1
    // = 512, y1 = 112.
    const int x1 = title.x + (title.w - 155) / 2 + 1 + 53, y1 = title.y + 32 + 56;
    getimage_empty(kBadgeSize * kBadgeSize, kBadgeSlot);
    if (obj[kBadgeSlot] == nullptr) return;
    _GETIMAGE(x1, y1, x1 + kBadgeSize - 1, y1 + kBadgeSize - 1, obj[kBadgeSlot]);
    const int half = kBadgeSize / 2;
    // Starts at x = -24, so this relies on putimage to cut off what lies outside the screen, as do
    // the three calls after it.
    putimage(-half, kGalleryHeight / 2 - half, kBadgeSlot);
    putimage(kGalleryWidth - half, kGalleryHeight / 2 - half, kBadgeSlot);
    putimage(kGalleryWidth / 2 - half, -half, kBadgeSlot);
    putimage(kGalleryWidth / 2 - half, kGalleryHeight - half, kBadgeSlot);
}

void draw_zones(const Panel& p) {
    frame(p, "addzone,getzone");
    // Starts the zone list anew before the first addzone, so that getzone searches just the five
    // zones added below.
    zoneco = -1;
    struct Box {
        int x1, y1, x2, y2, value;
    };
    // Corners are relative to the panel. The first two boxes overlap from (50, 50) to (70, 70),
    // which the probe at (60, 60) further down makes use of.
    const Box boxes[] = {{8, 20, 70, 70, 11},
                         {50, 50, 130, 100, 22},
                         {80, 20, 136, 44, 33},
                         {8, 90, 40, 134, 44},
                         {90, 110, 136, 134, 55}};
    for (int i = 0; i < 5; ++i) {
        const Box& b = boxes[i];
        addzone(static_cast<std::int16_t>(p.x + b.x1), static_cast<std::int16_t>(p.y + b.y1),
                static_cast<std::int16_t>(p.x + b.x2), static_cast<std::int16_t>(p.y + b.y2),
                static_cast<std::int16_t>(b.value));
        rectangle(p.x + b.x1, p.y + b.y1, p.x + b.x2, p.y + b.y2, static_cast<std::uint8_t>(1 + i));
    }
    // Each zone's value as getzone finds it at the zone's middle; where zones overlap the
    // earlier one wins, so the middle of the second shows the first's value there.
    for (int i = 0; i < 5; ++i) {
        const Box& b = boxes[i];
        const int mx = p.x + (b.x1 + b.x2) / 2, my = p.y + (b.y1 + b.y2) / 2;
        const int found = getzone(static_cast<std::int16_t>(mx), static_cast<std::int16_t>(my));
        // Two digits take 16 x 8 pixels, so 7 to the left and 3 up sets them about the middle.
        text(mx - 7, my - 3, std::to_string(found), static_cast<std::uint8_t>(1 + i));
    }
    char overlap[8];
    // The one probed point that lies in two zones, the first and the second; with the earlier zone
    // winning, the number shown is 11.
    std::snprintf(
        overlap, sizeof overlap, "%d",
        getzone(static_cast<std::int16_t>(p.x + 60), static_cast<std::int16_t>(p.y + 60)));
    putpixel(p.x + 60, p.y + 60, kWhite);
    text(p.x + 54, p.y + 58 - kLineHeight, overlap, kWhite);
}

void draw_palette(const Panel& p) {
    frame(p, "load_pal, bar");
    constexpr int kCell = 7;
    const int left = p.x + (p.w - 16 * kCell) / 2, top = p.y + 20;
    for (int entry = 0; entry < 256; ++entry) {
        const int x = left + entry % 16 * kCell, y = top + entry / 16 * kCell;
        // A bar ends at kCell - 2, so it is 6 pixels wide and leaves one clear before the next.
        // Entry 105 lands in column 9 of row 6.
        bar(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
            static_cast<std::int16_t>(x + kCell - 2), static_cast<std::int16_t>(y + kCell - 2),
            static_cast<std::uint8_t>(entry));
    }
}

// Saves the screen so far, clears it, and loads it back; the panel reports the file's
// size and whether every pixel came back. Fails, with a message, when the temporary file
// cannot be made or does not bring the screen back whole (a full disk).
bool draw_compressed_screen(const Panel& p, const std::string& directory, std::string* error) {
    frame(p, "save_mca_lfb");
    std::string name = directory + "/gallery-XXXXXX";
    // mkstemp makes the file and writes its real name over the XXXXXX, so it needs the string's
    // own writable buffer. The handle is closed straight away because the library's calls take a
    // name.
    const int handle = ::mkstemp(name.data());
    if (handle < 0) {
        *error = files::file_problem(
            directory, std::string("cannot make a temporary file: ") + std::strerror(errno));
        return false;
    }
    ::close(handle);
    // A copy, because cls and load_mca_lfb write over the screen's own buffer.
    std::vector<std::uint8_t> before(Vesa.buffert, Vesa.buffert + Vesa.bufsize);
    save_mca_lfb(name.c_str());
    std::vector<std::uint8_t> saved;
    std::string ignored;
    // Read for its length alone. A failure is not looked at here, since the comparison below
    // decides whether the round trip worked.
    files::read_whole_file(name, 1 << 24, &saved, &ignored);
    // Without the clearing, a load that did nothing would leave the old screen in place and pass
    // for a success.
    cls(kBlack);
    load_mca_lfb(name.c_str());
    ::unlink(name.c_str());
    // The temporary file is already removed by now, so neither outcome leaves it behind.
    const bool same = std::memcmp(before.data(), Vesa.buffert, before.size()) == 0;
    if (!same) {
        *error = files::file_problem(
            directory, "the screen saved in a temporary file there did not come back whole (" +
                           std::to_string(saved.size()) + " bytes written; is the disk full?)");
        return false;
    }
    // Counts two bytes a run after the first 772, so 1772 bytes make 500 runs. The test keeps the
    // unsigned subtraction from wrapping round for a smaller file.
    const std::size_t runs = saved.size() > 772 ? (saved.size() - 772) / 2 : 0;
    // Written after the reload, so these lines are not part of the saved screen that the figures
    // describe. Getting here means the comparison succeeded, so "every pixel back" needs no test
    // of its own.
    text(p.x + 8, p.y + 22, "This screen was");
    text(p.x + 8, p.y + 32, "saved to a file:");
    text(p.x + 8, p.y + 46, std::to_string(saved.size()) + " bytes,", kSun + 15);
    text(p.x + 8, p.y + 56, std::to_string(runs) + " runs", kSun + 15);
    text(p.x + 8, p.y + 66, "for 307200 pixels.");
    text(p.x + 8, p.y + 80, "Cleared and loaded");
    text(p.x + 8, p.y + 90, "back:");
    text(p.x + 8, p.y + 104, "every pixel back", kGreen);
    for (int i = 0; i < 16; ++i) {
        // Each bar is 8 pixels wide and the next starts right after it, so the 16 entries from
        // kViolet on form one unbroken strip.
        bar(static_cast<std::int16_t>(p.x + 8 + i * 8), static_cast<std::int16_t>(p.y + 118),
            static_cast<std::int16_t>(p.x + 15 + i * 8), static_cast<std::int16_t>(p.y + 134),
            static_cast<std::uint8_t>(kViolet + i));
    }
    return true;
}

}  // namespace

bool draw_gallery(const std::string& temporary_directory, png_pictures::Picture* picture,
                  std::string* error) {
    if (loadtext(kGalleryFont) != 0) {
        *error = files::file_problem(kGalleryFont, "cannot be read (run from the data directory)");
        return false;
    }
    if (init(kMode640x480) != 0) {
        *error = "the headless machine refused display mode 1 (640 x 480)";
        return false;
    }
    load_pal(kGalleryPalette);
    // Comes before any obj slot is used, by load_obj here and by getimage_empty in the panels.
    initobj();
    load_obj(kTitleSlot, kGalleryImage);
    // One check covers both the palette and the image, so the message names the two files
    // together.
    if (std::strcmp(Vesa.errormsg, "NO ERRORS") != 0) {
        *error = std::string(kGalleryPalette) + " or " + kGalleryImage + ": " + Vesa.errormsg +
                 " (run from the data directory)";
        return false;
    }
    cls(kBlack);
    draw_lines(panel(0, 0));
    draw_rectangles_and_bars(panel(1, 0));
    draw_ellipses(panel(2, 0));
    draw_fill(panel(0, 1));
    draw_glyphs(panel(1, 1));
    draw_capture(panel(2, 1), panel(2, 0));
    draw_title(panel(3, 0, 2));
    draw_text(panel(0, 2));
    draw_zones(panel(1, 2));
    draw_palette(panel(3, 2));
    draw_cut_images();
    if (!draw_compressed_screen(panel(2, 2), temporary_directory, error)) return false;

    picture->width = Vesa.xsize;
    picture->height = Vesa.ysize;
    // One byte a pixel, a palette entry. picture is filled only after every step has succeeded, so
    // a failure leaves it as the caller passed it.
    picture->pixels.assign(Vesa.buffert, Vesa.buffert + Vesa.bufsize);
    // The palette in use on the screen, with its components widened from 0 to 63 up to 0 to 255.
    picture->palette = png_pictures::widen_palette(Vesa.rgb);
    return true;
}

}  // namespace assets
