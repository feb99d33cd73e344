// tarvelix-headless: plays the game on the headless machine from a key script, alone or as
// one machine of a game across machines.
#include "files/outputs.h"
#include "netplay/headless_netplay.h"
#include "runner/headless_run.h"
#include "version_option.h"

int main(int argc, char** argv) {
    files::keep_running_past_file_size_limit();
    if (programs::print_version_if_asked(argc, argv, "tarvelix-headless")) return 0;
    if (netplay::wants_netplay(argc, argv)) return netplay::run_headless_netplay(argc, argv);
    return runner::run_headless(argc, argv);
}
