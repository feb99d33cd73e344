// The end request of the SDL machine (see sdl_ending.h).
#include "platform/sdl/sdl_ending.h"

#include <signal.h>

#include "platform/pc/machine_rules.h"
#include "platform/sdl/sdl_terminal.h"

namespace tarvelix::sdl_machine {
namespace {

// Only async-signal-safe work here: a flag, or, when the game has not acted on the first
// signal, the terminal's settings back and the signal's default action.
void on_end_signal(int signal_number) {
    if (!machine_rules::end_requested()) {
        machine_rules::request_end();
        return;
    }
    restore_terminal();
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

}  // namespace

void install_signal_handlers() {
    struct sigaction action = {};
    action.sa_handler = on_end_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

}  // namespace tarvelix::sdl_machine
