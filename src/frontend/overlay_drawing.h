// Drawing the overlay: what the front end lays over the game's picture (the worms marked
// with their keys at a round's start, the crash and the survivor at its end, the
// scoreboard, the pause, the match's winner) as a layer of RGBA pixels for any output size,
// with the game's own 8 x 8 font enlarged by whole numbers. Every pixel drawn is opaque,
// every other one clear. Pure: the scene in, the pixels out.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/hooks.h"

namespace frontend {

// What the overlay shows.
enum class OverlayScreen {
    kNone,        // nothing (a clear layer)
    kCountdown,   // a round's start: every worm marked at its head, the count in the middle
    kRoundEnd,    // the crashes marked, the survivor named
    kScoreboard,  // the worms ranked by points
    kScoreStrip,  // the same as a strip along the picture's top, the board left visible (Tab)
    kWinner,      // the match's winner and the final standings
};

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// One worm in play as the overlay shows it.
struct WormView {
    int number = 0;    // 0 to 7: shown as "worm number + 1"
    std::string name;  // the player's name (UTF-8), shown instead where given
    Rgb colour;        // its colour as the game's palette gives it
    std::string left;  // its keys' labels as UTF-8 (a controller sign for a gamepad)
    std::string right;
    int head_x = 0;  // its head in the picture's pixels
    int head_y = 0;
    float heading = 0;     // where it goes, as the game has it: in units of pi, 0 right, 0.5 down
    bool crashed = false;  // crashed in this round, at (crash_x, crash_y)
    int crash_x = 0;
    int crash_y = 0;
    int points = 0;
    int round_points = 0;  // points won in the round just played
};

struct OverlayScene {
    OverlayScreen screen = OverlayScreen::kNone;
    int picture_width = 0;  // the game's picture in its own pixels
    int picture_height = 0;
    std::vector<WormView> worms;   // the worms in play, in worm order
    int countdown = 0;             // kCountdown: the number shown
    int survivor = -1;             // kRoundEnd: the worm left alive, -1 for none
    int last_crash = -1;           // kRoundEnd: the crash that ended the round
    int first_to = 0;              // the points that win the match; 0: no match
    int winner = -1;               // kWinner
    bool paused = false;           // a "PAUSED" banner over whatever else is shown
    bool start_resumes = false;    // a controller steers: the banner names its Start too
    bool asking_to_leave = false;  // Escape's question instead of the pause's banner
    std::string notice;            // a passing message (a screenshot saved), empty for none
};

// The game's font: 224 records of 9 bytes for codes 32 to 255 (a byte not drawn, then rows
// 0 to 7, bit 0 the leftmost pixel); empty: no text is drawn.
using OverlayFont = std::vector<std::uint8_t>;

// The scene drawn into a layer of area's size (area.width * area.height * 4 bytes).
std::vector<std::uint8_t> draw_overlay(const OverlayScene& scene, const hooks::OverlayArea& area,
                                       const OverlayFont& font);

// The worms' order on the scoreboard: most points first, the lower worm number first among
// equals; indices into scene.worms.
std::vector<int> ranking(const std::vector<WormView>& worms);

// A UTF-8 text in the font's characters (code page 437); characters it lacks become '?'.
std::string to_code_page(const std::string& utf8);

}  // namespace frontend
