// The game that players start: a window, the keyboard and controllers, 70 frames a second,
// with the front end around the game (or the game alone with --classic).
#include "files/outputs.h"
#include "frontend/program.h"

int main(int argc, char** argv) {
    files::keep_running_past_file_size_limit();
    return frontend::run_tarvelix(argc, argv);
}
