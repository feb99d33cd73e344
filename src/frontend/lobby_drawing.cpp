// The lobby's drawing (see lobby_drawing.h): a page of 40 columns and 20 rows centred on the
// picture's rectangle, each column 8 font pixels enlarged by one step per 200 rows and each
// row 10, so that the lines stand apart.
#include "frontend/lobby_drawing.h"

#include <algorithm>

namespace frontend {
namespace {

// Paints the lobby as a layer of RGBA pixels, four bytes each, and can lay a line of text over a
// layer that already exists. Canvas turns the page's columns and rows into pixels, and whatever is
// drawn ends in its fill, which cuts off what lies outside the layer. Nothing is blended, later
// drawing replaces earlier, so a cell's background has to come before its text. Names and key
// labels are converted to code page 437 first, which makes one byte one column.
constexpr int kGlyph = 8;
constexpr int kFirstCode = 32;
// glyph skips a record's first byte and reads the other eight as the rows of the character. 224
// records of 9 bytes make the 2016 bytes it asks for.
constexpr int kRecordBytes = 9;
constexpr int kFontCodes = 224;
constexpr int kPictureRowsPerScale = 200;
constexpr int kPageColumns = 40;
constexpr int kPageRows = 20;
constexpr int kRowPixels = 10;  // font pixels from one row to the next
constexpr Rgb kBlack = {0, 0, 0};
constexpr Rgb kWhite = {255, 255, 255};
constexpr Rgb kGold = {255, 215, 0};
constexpr Rgb kGrey = {120, 120, 120};
constexpr Rgb kLight = {200, 200, 200};
// Indexed by Lobby::mode, so the order here has to match the mode numbers.
constexpr const char* kModeNames[kDisplayModes] = {"640 X 400", "640 X 480", "800 X 600",
                                                   "1024 X 768"};
constexpr const char* kLevelNames[kComputerLevels] = {"EASY", "FAIR", "HARD"};

// Pixels of one layer, and text placed on the page's grid of cells.
struct Canvas {
    // The canvas only borrows the area, the font and the pixels, so all three must outlive it.
    const hooks::OverlayArea& area;
    const OverlayFont& font;
    std::vector<std::uint8_t>* pixels;
    int scale = 1;
    int left = 0;  // the page's top left corner in the layer
    int top = 0;

    int cell() const { return kGlyph * scale; }
    int row_height() const { return kRowPixels * scale; }
    // Centres the glyph in its taller row: at scale 2 a row has 20 pixels and a glyph 16, which
    // leaves 2 above it.
    int row_top(int row) const { return top + row * row_height() + (row_height() - cell()) / 2; }

    void fill(int x, int y, int width, int height, Rgb colour) {
        // Cuts the rectangle to the layer: x = -3 with width 8 paints columns 0 to 4. One that
        // lies wholly outside leaves the loops nothing to do. The pixels must already have the
        // area's full size.
        const int x0 = std::max(x, 0), y0 = std::max(y, 0);
        const int x1 = std::min(x + width, area.width), y1 = std::min(y + height, area.height);
        for (int row = y0; row < y1; ++row) {
            for (int column = x0; column < x1; ++column) {
                std::uint8_t* p =
                    &(*pixels)[(static_cast<std::size_t>(row) * area.width + column) * 4];
                p[0] = colour.red;
                p[1] = colour.green;
                p[2] = colour.blue;
                p[3] = 255;
            }
        }
    }

    void glyph(int x, int y, std::uint8_t code, Rgb colour) {
        // With a font that is too short nothing is drawn. Codes below 32 have no record; they
        // leave an empty cell, since text moves on all the same.
        if (font.size() < static_cast<std::size_t>(kFontCodes * kRecordBytes) || code < kFirstCode)
            return;
        const std::uint8_t* record =
            &font[static_cast<std::size_t>(code - kFirstCode) * kRecordBytes];
        for (int row = 0; row < kGlyph; ++row) {
            for (int bit = 0; bit < kGlyph; ++bit) {
                // The lowest bit is the leftmost pixel, so a row byte of 0x03 paints the two left
                // columns. Each set bit becomes a square of scale by scale pixels.
                if (record[1 + row] >> bit & 1)
                    fill(x + bit * scale, y + row * scale, scale, scale, colour);
            }
        }
    }

    // A text (code page 437) at the page's cell (column, row).
    void text(int column, int row, const std::string& characters, Rgb colour) {
        int x = left + column * cell();
        for (const char c : characters) {
            glyph(x, row_top(row), static_cast<std::uint8_t>(c), colour);
            x += cell();
        }
    }

    void centred(int row, const std::string& characters, Rgb colour) {
        // 38 characters start at column 1. A text longer than the page starts left of it and is
        // cut only at the layer's edge.
        text((kPageColumns - static_cast<int>(characters.size())) / 2, row, characters, colour);
    }

    // Cells (column, row) to (column + width, row + 1) in a colour.
    void cells(int column, int row, int width, Rgb colour) {
        // Covers the glyph's height, not the whole row, so filled cells in neighbouring rows keep
        // a gap between them.
        fill(left + column * cell(), row_top(row), width * cell(), cell(), colour);
    }
};

Canvas canvas_for(const hooks::OverlayArea& area, const OverlayFont& font,
                  std::vector<std::uint8_t>* pixels) {
    Canvas canvas{area, font, pixels};
    // Whole steps only: 400 and 480 rows give 2, 600 and 768 give 3. Below 200 rows the division
    // gives 0, which would make every cell vanish, hence the minimum of 1.
    canvas.scale = std::max(1, area.picture_height / kPictureRowsPerScale);
    // A 1024 x 768 picture at scale 3 holds a page of 960 x 600, which puts the corner 32 pixels
    // right and 84 down. In a picture smaller than the page the offset turns negative and fill
    // does the cutting.
    canvas.left = area.picture_x + (area.picture_width - kPageColumns * canvas.cell()) / 2;
    canvas.top = area.picture_y + (area.picture_height - kPageRows * canvas.row_height()) / 2;
    return canvas;
}

std::string upper(std::string text) {
    for (char& c : text) {
        // Bytes other than a to z stay as they are.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// A key's label, lit (in the worm's colour behind it) while held.
void draw_key(Canvas& canvas, int column, int row, const std::string& label, bool held,
              Rgb colour) {
    // Converted before it is cut, so that the cut counts characters and cannot split one. Three
    // columns at most keep a label at column 21 clear of the next at 25.
    const std::string shown = to_code_page(label).substr(0, 3);
    if (held) canvas.cells(column, row, static_cast<int>(shown.size()), colour);
    canvas.text(column, row, shown, held ? kBlack : colour);
}

void draw_choice(Canvas& canvas, const Lobby& lobby, int line, int row, const std::string& name,
                 const std::string& value) {
    // line is the number that Up and Down choose by, row the place on the page; the two are
    // independent.
    const bool chosen = lobby.chosen == line;
    canvas.text(1, row, chosen ? ">" : " ", kGold);
    canvas.text(3, row, name, kLight);
    canvas.text(15, row, "< " + value + " >", chosen ? kGold : kWhite);
}

std::string first_to_text(int first_to) {
    if (first_to == 0) return "NO END";
    return std::to_string(first_to) + (first_to == 1 ? " POINT" : " POINTS");
}

void draw_seat(Canvas& canvas, const LobbyScene& scene, int seat, int row) {
    const Lobby& lobby = scene.lobby;
    const LobbySeat& taken = lobby.seats[seat];
    const Rgb colour = scene.colours[seat];
    const bool chosen = lobby.chosen == kFirstSeatLine + seat;
    canvas.text(1, row, chosen ? ">" : " ", kGold);
    canvas.text(3, row, std::to_string(seat + 1), taken.kind == SeatKind::kFree ? kGrey : colour);
    // A free seat stops here, before a name or a pair is looked up for it.
    if (taken.kind == SeatKind::kFree) {
        canvas.text(6, row, lobby.computers_offered ? "FREE (RIGHT: COMPUTER)" : "FREE", kGrey);
        return;
    }
    canvas.cells(5, row, 1, colour);
    std::string name = seat_name(lobby, seat);
    const bool naming = chosen && lobby.task == LobbyTask::kNaming;
    // The default is only shown, not stored in the lobby. It is left out during naming, so that a
    // player with keys and no name yet sees just the underscore.
    if (name.empty() && !naming) name = "WORM " + std::to_string(seat + 1);
    canvas.text(7, row, to_code_page(name) + (naming ? "_" : ""), naming ? kGold : colour);
    switch (taken.kind) {
        case SeatKind::kKeys: {
            // Labels and held keys go by the pair, not by the seat, since any pair may sit on any
            // seat.
            const auto& labels = scene.labels[taken.pair];
            const auto& held = scene.held[taken.pair];
            // What remains after naming is ruled out is either of the two remapping steps, so the
            // notice stays through both.
            const bool remapping = chosen && lobby.task != LobbyTask::kNone && !naming;
            draw_key(canvas, 21, row, labels[0], held[0], colour);
            draw_key(canvas, 25, row, labels[1], held[1], colour);
            if (remapping) canvas.text(29, row, "NEW KEYS", kGold);
            break;
        }
        case SeatKind::kController:
            // Unlike the keys' table, this one goes by seat.
            draw_key(canvas, 21, row, "<", scene.controller_held[seat][0], colour);
            draw_key(canvas, 23, row, "PAD", false, colour);
            draw_key(canvas, 27, row, ">", scene.controller_held[seat][1], colour);
            break;
        case SeatKind::kComputer:
            canvas.text(21, row, std::string("COMPUTER ") + kLevelNames[taken.level], colour);
            break;
        // Free seats have returned above; the case only completes the switch.
        case SeatKind::kFree:
            break;
    }
}

// Every pair of keys with what is held lit: the keyboard's ghosting shows as keys that stay
// dark while held.
void draw_held_keys(Canvas& canvas, const LobbyScene& scene, int row) {
    canvas.centred(row, "HOLD ALL YOUR KEYS: EACH ONE LIGHTS UP", kLight);
    for (int pair = 0; pair < kPlayers; ++pair) {
        // Each pair takes four columns with its keys two apart, so the last pair stands at 32 and
        // 34. Labels are cut to one character to fit, and pairs without a player are shown too.
        const int column = 4 + pair * 4;
        for (int side = 0; side < 2; ++side) {
            const std::string shown = to_code_page(scene.labels[pair][side]).substr(0, 1);
            const bool held = scene.held[pair][side];
            if (held) canvas.cells(column + side * 2, row + 1, 1, kWhite);
            canvas.text(column + side * 2, row + 1, shown, held ? kBlack : kGrey);
        }
    }
}

std::string prompt(const Lobby& lobby) {
    // A running task comes before any message, so a refused key during remapping leaves the
    // instruction on the screen.
    switch (lobby.task) {
        case LobbyTask::kNaming:
            return "TYPE THE NAME, ENTER ENDS";
        case LobbyTask::kRemapLeft:
            return "PRESS THE NEW LEFT KEY";
        case LobbyTask::kRemapRight:
            return "PRESS THE NEW RIGHT KEY";
        case LobbyTask::kNone:
            break;
    }
    if (!lobby.message.empty()) return upper(lobby.message);
    // Fewer than two worms cannot start, so the hint speaks of Enter only from the second on.
    if (seated_worms(lobby) < 2) return "HOLD BOTH OF YOUR KEYS TO JOIN";
    return "MORE JOIN BY THEIR KEYS, ENTER PLAYS";
}

}  // namespace

std::array<Rgb, kPlayers> worm_colours(const std::uint8_t* palette) {
    const auto widen = [](std::uint8_t v) {
        // Widens a six-bit palette value to eight bits by repeating its top two bits at the
        // bottom, so that 0 stays 0, 32 becomes 130 and 63 becomes the full 255.
        return static_cast<std::uint8_t>((v & 0x3F) << 2 | (v & 0x3F) >> 4);
    };
    std::array<Rgb, kPlayers> colours;
    for (int n = 0; n < kPlayers; ++n) {
        // Worm n has palette entry n + 1, entry 0 being passed over. The palette must therefore
        // hold at least nine entries, 27 bytes.
        const std::uint8_t* rgb = &palette[3 * (n + 1)];
        colours[n] = {widen(rgb[0]), widen(rgb[1]), widen(rgb[2])};
    }
    return colours;
}

std::string mode_name(int mode) {
    // A mode out of range shows the nearest name instead of reading past the table.
    return kModeNames[std::clamp(mode, 0, kDisplayModes - 1)];
}

std::vector<std::uint8_t> draw_lobby(const LobbyScene& scene, const hooks::OverlayArea& area,
                                     const OverlayFont& font) {
    // A negative size counts as 0 and gives an empty layer, where the conversion to size_t would
    // otherwise ask for a huge one.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(std::max(area.width, 0)) *
                                     std::max(area.height, 0) * 4);
    Canvas canvas = canvas_for(area, font, &pixels);
    // New pixels are all zero, alpha included; this makes the whole layer opaque, also around the
    // page.
    canvas.fill(0, 0, area.width, area.height, kBlack);
    const Lobby& lobby = scene.lobby;
    canvas.centred(0, "TARVELIX 32 - WHO PLAYS?", kWhite);
    draw_choice(canvas, lobby, kModeLine, 2, "DISPLAY", mode_name(lobby.mode));
    draw_choice(canvas, lobby, kFirstToLine, 3, "FIRST TO", first_to_text(lobby.first_to));
    // The seats fill rows 5 to 12, which leaves row 13 empty above the two rows of held keys.
    for (int seat = 0; seat < kPlayers; ++seat) draw_seat(canvas, scene, seat, 5 + seat);
    draw_held_keys(canvas, scene, 14);
    canvas.centred(17, prompt(lobby), kGold);
    canvas.text(1, 18, "ARROWS, DELETE FREES, F2 NAME, F3 KEYS", kGrey);
    canvas.text(1, 19, "ENTER PLAYS, ESCAPE QUITS, F9 MUTES", kWhite);
    return pixels;
}

void draw_bottom_line(std::vector<std::uint8_t>* pixels, const hooks::OverlayArea& area,
                      const OverlayFont& font, const std::string& text) {
    // The pixels are written in place and not resized, so they must already belong to a layer of
    // this area. The text is taken as code page 437.
    Canvas canvas = canvas_for(area, font, pixels);
    const int row = kPageRows - 2;
    // One cell of margin on each side: ten characters get a box of twelve from column 14, and the
    // text starts at 15.
    const int width = static_cast<int>(text.size()) + 2;
    // The box reaches one row above and one below the text and is painted first, so that the line
    // stays readable over what was there.
    canvas.cells((kPageColumns - width) / 2, row - 1, width, kBlack);
    canvas.cells((kPageColumns - width) / 2, row, width, kBlack);
    canvas.cells((kPageColumns - width) / 2, row + 1, width, kBlack);
    canvas.centred(row, text, kWhite);
}

}  // namespace frontend
