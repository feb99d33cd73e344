// tarvelix-headless: plays the game on the headless machine from a key script, alone or as
// one machine of a game across machines.
#include <vector>

#include "files/outputs.h"
#include "frontend/installed_data.h"
#include "netplay/headless_netplay.h"
#include "runner/headless_run.h"
#include "version_option.h"

namespace {

// The options whose values name files, FILE or N:FILE; read from the folder started in.
const std::vector<std::string> kFileOptions = {"--keys",          "--trace",  "--load-state",
                                               "--password-file", "--record", "--mismatch-keys"};
const std::vector<std::string> kNumberedFileOptions = {"--shot", "--picture", "--save-state"};

int play(int argc, char** argv) {
    if (netplay::print_help_if_asked(argc, argv)) return 0;
    if (netplay::wants_netplay(argc, argv)) return netplay::run_headless_netplay(argc, argv);
    return runner::run_headless(argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
    files::keep_running_past_file_size_limit();
    if (programs::print_version_if_asked(argc, argv, "tarvelix-headless")) return 0;
    // Started where the data files are not, it plays in the installed ones, as tarvelix does.
    const std::string started_in = frontend::enter_installed_data("tarvelix-headless");
    if (started_in.empty()) return play(argc, argv);
    std::vector<std::string> arguments =
        frontend::files_seen_from(started_in, argc, argv, kFileOptions, kNumberedFileOptions);
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    return play(argc, pointers.data());
}
