// The command line, start-up and shutdown.
#include "game/start.h"

#include <cstdio>

#include "game/core.h"
#include "game/intro.h"
#include "game/keyboard.h"
#include "game/rounds.h"
#include "game/steering.h"
#include "tarvelix/global_names.h"

// Turns the command line into a display mode and a worm count, and holds the steps before and
// after play. begin_setup and finish_setup read the globals below, so these must be set first.
// prgmsg is null until begin_setup, so quit, which prints it, belongs after that call.
int vesa_init_mode = 0;
int players_start = game::kMinPlayers;
const char* prgmsg = nullptr;

namespace game {

const char* const kUsageText =
    "Usage: tarvelix [MP]\n"
    "  M  display mode: 0 = 640 x 400 (default), 1 = 640 x 480, 2 = 800 x 600,\n"
    "     3 = 1024 x 768\n"
    "  P  number of worms, 2 to 8 (default 2)\n"
    "  Example: tarvelix 17 plays in 640 x 480 with seven worms.\n"
    "Keys, left and right: worm 1 q w, worm 2 z x, worm 3 c v, worm 4 n m,\n"
    "  worm 5 k l, worm 6 \xC3\xA4 ', worm 7 1 2, worm 8 8 9. Escape quits.\n";

namespace {

constexpr int kDigitZero = 48;  // the code of "0"
constexpr int kLargestMode = 3;
constexpr unsigned char kUsageMark = '-';

}  // namespace

GameArguments read_arguments(int argc, const char* const* argv) {
    GameArguments arguments{0, kMinPlayers, false};
    if (argc <= 1 || argv[1] == nullptr) return arguments;
    // Unsigned, so a byte above 127 stays positive: 200 as second character gives 152 and so 8
    // worms, where a signed char would give 2.
    const auto* text = reinterpret_cast<const unsigned char*>(argv[1]);
    if (text[0] == kUsageMark) {
        arguments.usage = true;
        return arguments;
    }
    int mode = text[0] - kDigitZero;
    // Out of range falls back to 0 rather than to the nearest mode: "9" gives mode 0, not 3.
    if (mode > kLargestMode || mode < 0) mode = 0;
    // An empty argument has no second character: its terminating zero is the first.
    const int second = text[0] == 0 ? 0 : text[1];
    int players = second - kDigitZero;
    // A one-character argument lands here: its terminating zero gives -48, so 2 worms.
    if (players < kMinPlayers) players = kMinPlayers;
    if (players > kMaxPlayers) players = kMaxPlayers;
    arguments.mode = mode;
    arguments.players = players;
    return arguments;
}

}  // namespace game

[[noreturn]] void game_main(int argc, const char* const* argv) {
    game::start_game(argc > 1 ? argv[1] : nullptr);
    game::run_to_exit();
}

[[noreturn]] void setup(int number) {
    // Stored as given, without the 2 to 8 limits of read_arguments.
    players_start = number;
    game::begin_setup();
    game::core.screen = game::Screen::kTitle;
    game::run_to_exit();
}

namespace game {

void begin_setup() {
    prgmsg = "NO ERRORS";
    std::printf("STARTING TARVELIX BETA BY Velmar Halvorud\n");
    if (loadtext("fontcmca.dat") != 0)
        prgmsg = "CRITICAL ERROR, could not acces file FONTCMCA.DAT.";
    // A failure here replaces the font's message, and neither stops the start-up.
    if (init(static_cast<std::uint8_t>(vesa_init_mode)) != 0)
        prgmsg = "CRITICAL ERROR, could not init VESA";
    draw_title();
}

void finish_setup() {
    load_pal("default.pal");
    cls(0);
    draw_border();
    load_start_player_pos();
    init_player(players_start);
    zero_points();
    load_pkey();
    // Last, so that keys typed earlier, Escape included, do not reach the first key_handler call.
    flush_keybuf();
}

}  // namespace game

void quit() {
    closeinit();
    std::printf("TARVELIX BETA BY Velmar Halvorud\n");
    std::printf("VESA    errormsg = %s\n", Vesa.errormsg);
    std::printf("VESA    infomsg  = %d*%d*256 colors\n", Vesa.xsize, Vesa.ysize);
    std::printf("Program errormsg = %s\n", prgmsg);
    // Only marks the end and returns; key_handler then reports false to its caller.
    game::core.screen = game::Screen::kEnded;
    game::core.exit_status = 0;
}
