// The game that players start: a window, the keyboard, 70 frames a second.
#include "game/start.h"

int main(int argc, char** argv) {
    game_main(argc, argv);
}
