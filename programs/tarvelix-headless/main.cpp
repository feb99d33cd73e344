// tarvelix-headless: plays the game on the headless machine from a key script.
#include "runner/headless_run.h"

int main(int argc, char** argv) {
    return runner::run_headless(argc, argv);
}
