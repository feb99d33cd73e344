// The overlay's drawing (see overlay_drawing.h): panels of black with text and marks in the
// worms' own colours, placed by the picture's rectangle within the layer.
#include "frontend/overlay_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>

#include "assets/code_page.h"

namespace frontend {
namespace {

constexpr int kGlyph = 8;  // the font's cells are 8 x 8
constexpr int kFirstCode = 32;
constexpr int kRecordBytes = 9;
constexpr int kFontCodes = 224;
constexpr int kPictureRowsPerScale = 200;  // one step of text enlargement per 200 rows
constexpr int kCountdownEnlargement = 5;   // the count's digits, in text steps
constexpr int kMarkCells = 2;              // a head's mark: a ring this many cells wide
constexpr int kCrowdedCells = 4;           // heads closer than this share a heap
constexpr int kLabelReachCells = 2;        // a heap's labels this far out from the rings
constexpr double kPi = 3.14159265358979323846;
constexpr double kArrowBarb = 2.5;  // an arrowhead's barbs, from the heading, in radians
// Applied after to_code_page, where each character is one byte, so the cut cannot split one.
constexpr std::size_t kLabelCharacters = 6;
constexpr Rgb kBlack = {0, 0, 0};
constexpr Rgb kWhite = {255, 255, 255};
constexpr Rgb kGold = {255, 215, 0};
constexpr Rgb kGrey = {170, 170, 170};

// Holds area and font by reference, so both must outlive it; draw_overlay's own arguments do.
struct Layer {
    const hooks::OverlayArea& area;
    const OverlayFont& font;
    std::vector<std::uint8_t> pixels;
    int scale;  // the text's whole-number enlargement

    // Clips to the layer, so callers may pass rectangles that hang over an edge or lie wholly
    // outside: x = -5 with width 8 paints columns 0 to 2. A width or height of 0 or less paints
    // nothing.
    void fill(int x, int y, int width, int height, Rgb colour) {
        const int x0 = std::max(x, 0), y0 = std::max(y, 0);
        const int x1 = std::min(x + width, area.width), y1 = std::min(y + height, area.height);
        for (int row = y0; row < y1; ++row) {
            for (int column = x0; column < x1; ++column) {
                // The row is widened to size_t first, so the offset is not worked out in int.
                std::uint8_t* p =
                    &pixels[(static_cast<std::size_t>(row) * area.width + column) * 4];
                p[0] = colour.red;
                p[1] = colour.green;
                p[2] = colour.blue;
                // Painted pixels are fully opaque, while those never touched keep the alpha of 0
                // they were created with.
                p[3] = 255;
            }
        }
    }

    // The four bars lie inside the given rectangle and overlap at the corners, so thickness does
    // not add to its size.
    void frame(int x, int y, int width, int height, int thickness, Rgb colour) {
        fill(x, y, width, thickness, colour);
        fill(x, y + height - thickness, width, thickness, colour);
        fill(x, y, thickness, height, colour);
        fill(x + width - thickness, y, thickness, height, colour);
    }

    // One code page character's glyph, each font pixel a size x size square.
    void glyph(int x, int y, std::uint8_t code, int size, Rgb colour) {
        // An empty or short font draws nothing instead of being read past its end: 224 records of
        // 9 bytes need 2016 bytes, and code 255 uses the last 9 of them. Codes below 32 have no
        // record, and subtracting kFirstCode would give a negative index.
        if (font.size() < static_cast<std::size_t>(kFontCodes * kRecordBytes) || code < kFirstCode)
            return;
        const std::uint8_t* record =
            &font[static_cast<std::size_t>(code - kFirstCode) * kRecordBytes];
        for (int row = 0; row < kGlyph; ++row) {
            for (int bit = 0; bit < kGlyph; ++bit) {
                // Bit 0 is the leftmost pixel of the row. The 1 + row skips the record's leading
                // byte.
                if (record[1 + row] >> bit & 1)
                    fill(x + bit * size, y + row * size, size, size, colour);
            }
        }
    }

    // A text (code page 437) from (x, y), each font pixel size x size.
    void text(int x, int y, const std::string& characters, int size, Rgb colour) {
        for (const char c : characters) {
            // The cast matters where char is signed: codes from 128 up would otherwise be
            // negative.
            glyph(x, y, static_cast<std::uint8_t>(c), size, colour);
            x += kGlyph * size;
        }
    }

    int cell() const { return kGlyph * scale; }

    // The layer's point over the picture's pixel (x, y): the middle of that pixel.
    int layer_x(int x, int picture_width) const {
        // Working in halves, (2x + 1) / 2w, reaches the pixel's middle without fractions. For a
        // 640 wide picture shown 1280 wide from column 100, pixel 0 lands on 100 + 1280 / 1280 =
        // 101. The max() keeps a width of 0 from dividing by zero.
        return area.picture_x + (2 * x + 1) * area.picture_width / (2 * std::max(picture_width, 1));
    }
    int layer_y(int y, int picture_height) const {
        return area.picture_y +
               (2 * y + 1) * area.picture_height / (2 * std::max(picture_height, 1));
    }

    // A text on a black panel of half a cell's margin, its top left at (x, y).
    void label(int x, int y, const std::string& characters, Rgb colour) {
        const int margin = cell() / 2;
        fill(x, y, static_cast<int>(characters.size()) * cell() + 2 * margin, cell() + 2 * margin,
             kBlack);
        text(x + margin, y + margin, characters, scale, colour);
    }
    // Must agree with the panel that label() fills, or centred and right-hand labels shift. A cell
    // is a multiple of 8, so the two half-cell margins make exactly one cell.
    int label_width(const std::string& characters) const {
        return static_cast<int>(characters.size()) * cell() + cell();
    }
    int label_height() const { return 2 * cell(); }

    // A label centred on column x.
    void centred_label(int x, int y, const std::string& characters, Rgb colour) {
        label(x - label_width(characters) / 2, y, characters, colour);
    }
};

std::string worm_name(const WormView& worm) {
    if (!worm.name.empty()) return to_code_page(worm.name);
    return "WORM " + std::to_string(worm.number + 1);
}

// "Q W" for a worm on the keyboard, the controller's sign alone for one on a gamepad.
std::string keys_of(const WormView& worm) {
    const std::string left = to_code_page(worm.left).substr(0, kLabelCharacters);
    if (worm.right.empty()) return left;
    return left + " " + to_code_page(worm.right).substr(0, kLabelCharacters);
}

// Returns nullptr when no worm has the number, as with -1 for no winner; callers check for it.
const WormView* find_worm(const OverlayScene& scene, int number) {
    for (const WormView& worm : scene.worms) {
        if (worm.number == number) return &worm;
    }
    return nullptr;
}

// A line of squares thickness wide from (x0, y0) to (x1, y1).
void line(Layer& layer, int x0, int y0, int x1, int y1, int thickness, Rgb colour) {
    const int steps = std::max({std::abs(x1 - x0), std::abs(y1 - y0), 1});
    for (int i = 0; i <= steps; ++i) {
        layer.fill(x0 + (x1 - x0) * i / steps - thickness / 2,
                   y0 + (y1 - y0) * i / steps - thickness / 2, thickness, thickness, colour);
    }
}

// An arrow from (x, y) along the heading (in units of pi, 0 right, 0.5 down).
void arrow(Layer& layer, int x, int y, float heading, int length, int thickness, Rgb colour) {
    const double angle = heading * kPi;
    const int tip_x = x + static_cast<int>(std::lround(length * std::cos(angle)));
    const int tip_y = y + static_cast<int>(std::lround(length * std::sin(angle)));
    line(layer, x, y, tip_x, tip_y, thickness, colour);
    const int barb = std::max(2, length / 2);
    for (const double side : {kArrowBarb, -kArrowBarb}) {
        line(layer, tip_x, tip_y,
             tip_x + static_cast<int>(std::lround(barb * std::cos(angle + side))),
             tip_y + static_cast<int>(std::lround(barb * std::sin(angle + side))), thickness,
             colour);
    }
}

struct Point {
    int x = 0;
    int y = 0;
};

Point head_on_layer(const Layer& layer, const OverlayScene& scene, const WormView& worm) {
    return {layer.layer_x(worm.head_x, scene.picture_width),
            layer.layer_y(worm.head_y, scene.picture_height)};
}

// The distance on the layer from a worm's head to the nearest other head, or -1 alone.
int nearest_head(const Layer& layer, const OverlayScene& scene, const WormView& worm) {
    const Point at = head_on_layer(layer, scene, worm);
    int nearest = -1;
    for (const WormView& other : scene.worms) {
        if (other.number == worm.number) continue;
        const Point there = head_on_layer(layer, scene, other);
        const int distance = static_cast<int>(std::hypot(there.x - at.x, there.y - at.y));
        if (nearest < 0 || distance < nearest) nearest = distance;
    }
    return nearest;
}

// Where a crowded head's label goes: away from the middle of the heads near it, so that
// the heap's labels spread out instead of covering one another.
Point away_from_heap(const Layer& layer, const OverlayScene& scene, const WormView& worm,
                     int crowded) {
    const Point at = head_on_layer(layer, scene, worm);
    double sum_x = 0, sum_y = 0;
    int count = 0;
    for (const WormView& other : scene.worms) {
        const Point there = head_on_layer(layer, scene, other);
        if (std::hypot(there.x - at.x, there.y - at.y) > crowded) continue;
        sum_x += there.x;
        sum_y += there.y;
        ++count;
    }
    double dx = at.x - sum_x / count, dy = at.y - sum_y / count;
    if (std::hypot(dx, dy) < 1) {
        dx = at.x - (layer.area.picture_x + layer.area.picture_width / 2.0);
        dy = at.y - (layer.area.picture_y + layer.area.picture_height / 2.0);
    }
    return {dx < 0 ? -1 : 1, dy < 0 ? -1 : 1};
}

// A head's mark: a ring round it in the worm's colour (no wider than keeps it off the
// nearest other ring), an arrow of its heading, and its name (when it has one) and keys
// beside it. A head on its own
// has its label on the side towards the middle of the board, so that corner worms' labels
// stay on the picture; a head in a heap (the centre worms of five to eight) has it a few
// cells away from the heap, tied to the ring by a line.
void mark_head(Layer& layer, const OverlayScene& scene, const WormView& worm) {
    const Point at = head_on_layer(layer, scene, worm);
    const int x = at.x, y = at.y;
    const int nearest = nearest_head(layer, scene, worm);
    const int crowded = kCrowdedCells * layer.cell();
    int ring = kMarkCells * layer.cell();
    if (nearest >= 0) ring = std::max(4, std::min(ring, nearest * 4 / 5));
    const int thickness = std::max(1, layer.scale);
    layer.frame(x - ring / 2, y - ring / 2, ring, ring, thickness, worm.colour);
    const int arrow_length = ring / 2 + layer.cell() * 3 / 2;
    arrow(layer, x, y, worm.heading, arrow_length, thickness, worm.colour);
    const std::string text =
        worm.name.empty() ? keys_of(worm) : worm_name(worm) + " " + keys_of(worm);
    const int width = layer.label_width(text), height = layer.label_height();
    if (nearest >= 0 && nearest < crowded) {
        const Point side = away_from_heap(layer, scene, worm, crowded);
        const int reach = ring / 2 + kLabelReachCells * layer.cell();
        const int corner_x = x + side.x * reach, corner_y = y + side.y * reach;
        line(layer, x + side.x * ring / 2, y + side.y * ring / 2, corner_x, corner_y, thickness,
             worm.colour);
        layer.label(side.x < 0 ? corner_x - width : corner_x,
                    side.y < 0 ? corner_y - height : corner_y, text, worm.colour);
        return;
    }
    // Past the arrow's reach, which from a corner points the same way.
    const bool left_half = worm.head_x < scene.picture_width / 2;
    const bool top_half = worm.head_y < scene.picture_height / 2;
    const int reach = arrow_length * 3 / 4 + thickness;
    const int label_x = left_half ? x + reach : x - reach - width;
    const int label_y = top_half ? y + reach : y - reach - height;
    layer.label(label_x, label_y, text, worm.colour);
}

void draw_countdown(Layer& layer, const OverlayScene& scene) {
    for (const WormView& worm : scene.worms) mark_head(layer, scene, worm);
    const std::string digit = std::to_string(scene.countdown);
    const int size = layer.scale * kCountdownEnlargement;
    const int width = static_cast<int>(digit.size()) * kGlyph * size;
    const int centre_x = layer.area.picture_x + layer.area.picture_width / 2;
    // Above the middle, where no worm starts (the corners and the square round the middle),
    // and above the labels of the heap there.
    const int centre_y = layer.area.picture_y + layer.area.picture_height / 5;
    const int margin = layer.cell();
    layer.fill(centre_x - width / 2 - margin, centre_y - kGlyph * size / 2 - margin,
               width + 2 * margin, kGlyph * size + 2 * margin, kBlack);
    layer.text(centre_x - width / 2, centre_y - kGlyph * size / 2, digit, size, kWhite);
}

// A crash's mark: a white ring round the pixel with a cross in the worm's colour.
void mark_crash(Layer& layer, const OverlayScene& scene, const WormView& worm, bool ended_round) {
    const int x = layer.layer_x(worm.crash_x, scene.picture_width);
    const int y = layer.layer_y(worm.crash_y, scene.picture_height);
    // The crash that ended the round stands out with a ring of 3 cells instead of 2, and it alone
    // gets a name label.
    const int ring = (ended_round ? 3 : 2) * layer.cell();
    const int thickness = std::max(1, layer.scale);
    layer.frame(x - ring / 2, y - ring / 2, ring, ring, thickness, kWhite);
    // Draws both diagonals at once, stopping two thicknesses short so that the cross stays clear
    // of the ring. At scale 1 a 2-cell ring is 16 wide and i runs from -6 to 5.
    for (int i = -ring / 2 + 2 * thickness; i < ring / 2 - 2 * thickness; ++i) {
        layer.fill(x + i, y + i, thickness, thickness, worm.colour);
        layer.fill(x + i, y - i, thickness, thickness, worm.colour);
    }
    if (!ended_round) return;
    const std::string text = worm_name(worm) + " CRASHED";
    const bool left_half = worm.crash_x < scene.picture_width / 2;
    const bool top_half = worm.crash_y < scene.picture_height / 2;
    const int label_x = left_half ? x + ring / 2 : x - ring / 2 - layer.label_width(text);
    const int label_y = top_half ? y + ring / 2 : y - ring / 2 - layer.label_height();
    layer.label(label_x, label_y, text, worm.colour);
}

int top_of_picture(const Layer& layer) {
    return layer.area.picture_y + layer.cell();
}

void draw_round_end(Layer& layer, const OverlayScene& scene) {
    for (const WormView& worm : scene.worms) {
        if (worm.crashed) mark_crash(layer, scene, worm, worm.number == scene.last_crash);
    }
    const int centre_x = layer.area.picture_x + layer.area.picture_width / 2;
    const WormView* survivor = find_worm(scene, scene.survivor);
    if (survivor == nullptr) {
        layer.centred_label(centre_x, top_of_picture(layer), "NOBODY SURVIVES", kWhite);
        return;
    }
    layer.centred_label(centre_x, top_of_picture(layer),
                        worm_name(*survivor) + " (" + keys_of(*survivor) + ") SURVIVES",
                        survivor->colour);
}

// Aligns numbers to the right by adding spaces in front; a text already as wide or wider is
// returned whole.
std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

// The standings: one row a worm, ranked, with a swatch of its colour, its name and keys,
// its points, what it won in the round, and the leader marked. Centred below top.
void draw_standings(Layer& layer, const OverlayScene& scene, const std::string& title, int top) {
    const std::vector<int> order = ranking(scene.worms);
    // order[0] is the top of the ranking and exists only when there are worms, hence the check
    // first.
    const int best = scene.worms.empty() ? 0 : scene.worms[order[0]].points;
    // More than one worm on the best score turns LEADS into TIED for all of them.
    const int leaders =
        static_cast<int>(std::count_if(scene.worms.begin(), scene.worms.end(),
                                       [best](const WormView& w) { return w.points == best; }));
    // "1. ## WORM 1  Q W   12  +1  LEADS": 36 cells.
    constexpr int kRowCells = 36;
    const int cell = layer.cell();
    // One cell of margin on each side of the row.
    const int width = (kRowCells + 2) * cell;
    const int rows = static_cast<int>(order.size());
    // One and a half cells a row, plus 4 for the title and the margins: 4 rows make 10 cells.
    const int height = (rows * 3 / 2 + 4) * cell;
    const int left = layer.area.picture_x + (layer.area.picture_width - width) / 2;
    layer.fill(left, top, width, height, kBlack);
    layer.frame(left, top, width, height, std::max(1, layer.scale), kGrey);
    layer.text(left + (width - static_cast<int>(title.size()) * cell) / 2, top + cell, title,
               layer.scale, kWhite);
    for (int rank = 0; rank < rows; ++rank) {
        const WormView& worm = scene.worms[order[rank]];
        // rank * 3 / 2 drops the half cell of odd ranks and the last term puts it back: ranks 0, 1
        // and 2 start 3, 4.5 and 6 cells below top.
        const int y = top + (3 + rank * 3 / 2) * cell + (rank % 2) * cell / 2;
        // x moves on by fixed column widths whatever was printed. They add up to 30 cells, so
        // LEADS ends at cell 35 of the 36; a wider column has to be matched in kRowCells.
        int x = left + cell;
        layer.text(x, y, std::to_string(rank + 1) + ".", layer.scale, kWhite);
        x += 3 * cell;
        // Slightly less than two cells wide, leaving one more font pixel of space before the name.
        layer.fill(x, y, 2 * cell - layer.scale, cell, worm.colour);
        x += 3 * cell;
        layer.text(x, y, worm_name(worm), layer.scale, worm.colour);
        x += 8 * cell;
        std::string keys = keys_of(worm);
        // Cuts as well as pads: two labels can reach 13 characters and would run into the points,
        // so "LEFT RIGHT" becomes "LEFT RI".
        keys.resize(7, ' ');
        layer.text(x, y, keys, layer.scale, worm.colour);
        x += 7 * cell;
        layer.text(x, y, padded(std::to_string(worm.points), 4), layer.scale, kWhite);
        x += 5 * cell;
        if (worm.round_points > 0)
            layer.text(x, y, "+" + std::to_string(worm.round_points), layer.scale, kGrey);
        x += 4 * cell;
        if (worm.points == best)
            layer.text(x, y, leaders == 1 ? "LEADS" : "TIED", layer.scale, kGold);
    }
}

// The scoreboard during a round (Tab): one entry a worm, ranked from the left, as a swatch
// of its colour, its keys and its points, in text half the overlay's size, in as many rows
// of a black strip along the picture's top as the picture's width needs, so that the board
// stays in view below it.
void draw_score_strip(Layer& layer, const OverlayScene& scene) {
    const std::vector<int> order = ranking(scene.worms);
    const int size = std::max(1, layer.scale / 2);
    const int cell = kGlyph * size;
    constexpr int kEntryCells = 14;  // swatch, space, "QQ WW", two spaces, "9999", space
    const int per_row = std::max(1, (layer.area.picture_width - cell) / (kEntryCells * cell));
    const int count = static_cast<int>(order.size());
    const int rows = std::max(1, (count + per_row - 1) / per_row);
    const int top = layer.area.picture_y;
    const int row_height = cell * 3 / 2;
    layer.fill(layer.area.picture_x, top, layer.area.picture_width, rows * row_height + cell / 2,
               kBlack);
    for (int rank = 0; rank < count; ++rank) {
        const WormView& worm = scene.worms[order[rank]];
        int x = layer.area.picture_x + cell / 2 + (rank % per_row) * kEntryCells * cell;
        const int y = top + cell / 2 + (rank / per_row) * row_height;
        layer.fill(x, y, cell - size, cell, worm.colour);
        x += 2 * cell;
        const std::string keys = keys_of(worm).substr(0, 5);
        layer.text(x, y, keys, size, worm.colour);
        x += static_cast<int>(keys.size() + 2) * cell;
        layer.text(x, y, std::to_string(worm.points), size, kWhite);
    }
}

std::string scoreboard_title(const OverlayScene& scene) {
    if (scene.first_to > 0) return "SCORES - FIRST TO " + std::to_string(scene.first_to);
    return "SCORES";
}

void draw_winner(Layer& layer, const OverlayScene& scene) {
    const int centre_x = layer.area.picture_x + layer.area.picture_width / 2;
    const WormView* winner = find_worm(scene, scene.winner);
    if (winner != nullptr) {
        layer.centred_label(centre_x, top_of_picture(layer),
                            worm_name(*winner) + " (" + keys_of(*winner) + ") WINS THE MATCH",
                            winner->colour);
    }
    // The winner's label is 2 cells high, so starting 3 cells down leaves a gap of one.
    draw_standings(layer, scene, "FINAL STANDINGS", top_of_picture(layer) + 3 * layer.cell());
}

int bottom_row(const Layer& layer) {
    return layer.area.picture_y + layer.area.picture_height - 3 * layer.cell();
}

void draw_pause(Layer& layer, const OverlayScene& scene) {
    const int centre_x = layer.area.picture_x + layer.area.picture_width / 2;
    layer.centred_label(centre_x, bottom_row(layer),
                        scene.start_resumes ? "PAUSED - P OR START RESUMES" : "PAUSED - P RESUMES",
                        kWhite);
}

// A passing message at the picture's bottom left, above the pause's banner when both show.
void draw_notice(Layer& layer, const OverlayScene& scene) {
    const int y = bottom_row(layer) - (scene.paused ? 3 * layer.cell() : 0);
    layer.label(layer.area.picture_x + layer.cell(), y, to_code_page(scene.notice), kWhite);
}

void draw_leave_question(Layer& layer) {
    const int centre_x = layer.area.picture_x + layer.area.picture_width / 2;
    const int bottom = layer.area.picture_y + layer.area.picture_height - 3 * layer.cell();
    layer.centred_label(centre_x, bottom - layer.label_height(), "LEAVE THE MATCH?", kWhite);
    layer.centred_label(centre_x, bottom, "ESCAPE LEAVES, ANY OTHER KEY PLAYS ON", kWhite);
}

}  // namespace

std::vector<int> ranking(const std::vector<WormView>& worms) {
    std::vector<int> order(worms.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&worms](int a, int b) {
        // Higher points go first and equal ones by worm number, so the order does not depend on
        // how the worms were passed in. Points of 3, 5, 3 for worms numbered 0 to 2 give the
        // indices 1, 0, 2.
        if (worms[a].points != worms[b].points) return worms[a].points > worms[b].points;
        return worms[a].number < worms[b].number;
    });
    return order;
}

std::string to_code_page(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte's top bits tell the length of a UTF-8 sequence: 110 means two bytes, 1110
        // three, and whatever else is not ASCII counts as four.
        const int length = lead < 0x80 ? 1 : lead >> 5 == 0x6 ? 2 : lead >> 4 == 0xE ? 3 : 4;
        // The shifted mask keeps the lead byte's payload, 0x1F for two bytes and 0x0F for three.
        // For C3 84 that is 3, and the loop below makes it 3 << 6 | 4 = 0xC4.
        char32_t point = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (int k = 1; k < length && i + k < utf8.size(); ++k) {
            point = point << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        i += length;
        char found = '?';
        // Searches the font's codes for the character; one that none of them stands for, control
        // characters included, stays a question mark.
        for (int code = kFirstCode; code < kFirstCode + kFontCodes; ++code) {
            if (assets::cp437_code_point(static_cast<std::uint8_t>(code)) == point) {
                found = static_cast<char>(code);
                break;
            }
        }
        // Exactly one byte for each decoded character, which lets the drawing take size() as a
        // width in cells.
        out += found;
    }
    return out;
}

std::vector<std::uint8_t> draw_overlay(const OverlayScene& scene, const hooks::OverlayArea& area,
                                       const OverlayFont& font) {
    Layer layer{area, font,
                std::vector<std::uint8_t>(static_cast<std::size_t>(std::max(area.width, 0)) *
                                          std::max(area.height, 0) * 4),
                std::max(1, area.picture_height / kPictureRowsPerScale)};
    switch (scene.screen) {
        case OverlayScreen::kNone:
            break;
        case OverlayScreen::kCountdown:
            draw_countdown(layer, scene);
            break;
        case OverlayScreen::kRoundEnd:
            draw_round_end(layer, scene);
            break;
        case OverlayScreen::kScoreboard:
            draw_standings(layer, scene, scoreboard_title(scene), top_of_picture(layer));
            break;
        case OverlayScreen::kScoreStrip:
            draw_score_strip(layer, scene);
            break;
        case OverlayScreen::kWinner:
            draw_winner(layer, scene);
            break;
    }
    if (scene.asking_to_leave) {
        draw_leave_question(layer);
    } else if (scene.paused) {
        draw_pause(layer, scene);
    }
    if (!scene.notice.empty()) draw_notice(layer, scene);
    return std::move(layer.pixels);
}

}  // namespace frontend
