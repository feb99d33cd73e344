// The program's way in and out: the command line, the start-up sequence that ends in the
// game loop, and the shutdown with its four-line report.
#pragma once

#include <cstdint>

// The display mode index handed to init: 0 = 640 x 400, 1 = 640 x 480, 2 = 800 x 600,
// 3 = 1024 x 768. Default 0.
extern int vesa_init_mode;
// Worms in play, 2 to 8; worms 0 to players_start - 1 take part. Default 2.
extern int players_start;
// The game's own last error text; "NO ERRORS" from the start of setup on.
extern const char* prgmsg;

namespace game {

constexpr int kMinPlayers = 2;
constexpr int kMaxPlayers = 8;

// What the one command-line argument asks for.
struct GameArguments {
    int mode;     // 0 to 3
    int players;  // 2 to 8
    bool usage;   // the argument starts with '-': show the usage text and start nothing
};

// Reads argv[1] (nothing with argc 1): its first character minus '0' is the mode, a mode
// above 3 or below 0 becoming 0; its second minus '0' the number of worms, held within 2
// to 8. The rest of the argument and further arguments are ignored.
GameArguments read_arguments(int argc, const char* const* argv);

// The usage text printed for an argument that starts with '-'.
extern const char* const kUsageText;

}  // namespace game

// Runs the program: the game started with argv[1] (none with argc 1) and played to its end,
// then the process ends with the game's status. With an argument starting with '-' it
// prints the usage text and exits with status 0 instead.
[[noreturn]] void game_main(int argc, const char* const* argv);

// The program from its start-up with number worms (which become players_start): font,
// display, title screen, palette, board, worms, keys, an empty keyboard buffer, then the
// game played to its end, as game_main plays it.
[[noreturn]] void setup(int number);

namespace game {

// The start-up up to the title screen: "NO ERRORS", the first report line, the font, the
// display mode of vesa_init_mode, and the title screen presented.
void begin_setup();

// The start-up after the title screen's wait: the game palette, the board with its border,
// players_start worms at their start places with their keys, no points, an empty keyboard
// buffer.
void finish_setup();

}  // namespace game

// Back to the text screen and the four report lines on standard output; the game has ended
// with status 0.
void quit();
