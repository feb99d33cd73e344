// tarvelix-headless: plays the game on the headless machine from a key script.
#include "runner/headless_run.h"
#include "version_option.h"

int main(int argc, char** argv) {
    if (programs::print_version_if_asked(argc, argv, "tarvelix-headless")) return 0;
    return runner::run_headless(argc, argv);
}
