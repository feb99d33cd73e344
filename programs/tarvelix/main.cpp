// The game that players start: a window, the keyboard, 70 frames a second.
#include "game/start.h"
#include "version_option.h"

int main(int argc, char** argv) {
    if (programs::print_version_if_asked(argc, argv, "tarvelix")) return 0;
    game_main(argc, argv);
}
