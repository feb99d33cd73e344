// The steppable game (see core.h): the start-up, the frames and the rounds as stops.
#include "game/core.h"

#include <cstdio>
#include <cstring>

#include "display/lowlevel/module_state.h"
#include "draw/fill.h"
#include "draw/text.h"
#include "draw/zones.h"
#include "game/intro.h"
#include "game/keyboard.h"
#include "game/loop.h"
#include "game/random.h"
#include "game/rounds.h"
#include "game/start.h"
#include "game/steering.h"
#include "game/worm.h"
#include "images/objects.h"
#include "platform/platform.h"
#include "tarvelix/global_names.h"

namespace game {

// The library's internals that a game's start and its save states reach.
using namespace tarvelix;

CoreRecord core;

namespace {

// The game's and the library's globals as a program starts with them.
void reset_globals() {
    std::memset(player, 0, sizeof player);
    std::memset(pkey, 0, sizeof pkey);
    vesa_init_mode = 0;
    players_start = kMinPlayers;
    prgmsg = nullptr;
    seed_random(kRandomSeed);
    release_objects();
    std::memset(&Vesa, 0, sizeof Vesa);
    drawbuf = Vesa.buffert;
    clipx = 0;
    clipy = 0;
    scanline = 0;
    blockaddr = nullptr;
    blockw = blockh = visw = vish = rowdwords = tailbytes = 0;
    bufskip = imgskip = 0;
    std::memset(t_buffert, 0, sizeof t_buffert);
    textloaded = 0;
    std::memset(zone, 0, sizeof zone);
    zoneco = -1;
    sco = 0;
    scomax = 0;
    fc = 0;
    sc = 0;
}

}  // namespace

void start_game(const char* argument) {
    // Must come before core is replaced: end_game looks at core.screen to decide whether closeinit
    // is due, and a fresh record already says kEnded.
    end_game();
    reset_globals();
    core = CoreRecord{};
    core.has_argument = argument != nullptr;
    core.argument = argument != nullptr ? argument : "";
    const char* argv[] = {"tarvelix", argument};
    // Without an argument the count is 1, which leaves the null second entry out.
    const GameArguments arguments = read_arguments(argument != nullptr ? 2 : 1, argv);
    if (arguments.usage) {
        std::fputs(kUsageText, stdout);
        // The fresh record still says kEnded here, so advance() does nothing and wait_ms() gives
        // 0.
        return;
    }
    vesa_init_mode = arguments.mode;
    players_start = arguments.players;
    begin_setup();
    core.screen = Screen::kTitle;
}

unsigned wait_ms() {
    switch (core.screen) {
        case Screen::kTitle:
            return kTitleScreenMs;
        case Screen::kScoreScreen:
            return kScoreScreenMs;
        default:
            return 0;
    }
}

// After three key reads this gives 4, on a score screen as well as at a key read.
long next_frame() {
    return core.screen == Screen::kTitle ? 0 : core.frames_read + 1;
}

void advance() {
    switch (core.screen) {
        case Screen::kTitle:
            finish_setup();
            begin_frame();
            core.screen = Screen::kPlay;
            return;
        case Screen::kPlay:
            // Counted before key_handler runs, so a read that ends the game counts too, and
            // next_frame() already names the following frame during the call.
            ++core.frames_read;
            // On false the step stops here: no round is begun and no further picture is drawn.
            if (!key_handler()) return;
            // One worm left or none ends the round. The board is cleared only by the next step,
            // after the score screen's wait.
            if (worms_alive() < 2) {
                begin_next_round();
                draw_points();
                core.screen = Screen::kScoreScreen;
                return;
            }
            begin_frame();
            return;
        case Screen::kScoreScreen:
            clear_board();
            begin_frame();
            core.screen = Screen::kPlay;
            return;
        case Screen::kEnded:
            return;
    }
}

void end_game() {
    // An ended game skips closeinit, so calling this twice closes only once; the objects are
    // released on every call.
    if (core.screen != Screen::kEnded) closeinit();
    core.screen = Screen::kEnded;
    release_objects();
}

namespace {

bool ended() {
    return core.screen == Screen::kEnded;
}

int exit_status() {
    return core.exit_status;
}

}  // namespace

void run_to_exit() {
    // Functions are handed over, not values, because the screen, the wait and the status change as
    // the game advances.
    platform::run_to_exit({ended, wait_ms, advance, exit_status});
}

}  // namespace game
