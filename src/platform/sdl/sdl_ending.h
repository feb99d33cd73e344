// How the SDL machine ends the program: closing the window, Ctrl+C and SIGTERM only ask
// for the end; the machine then hands the game an Escape key, so that the game ends
// through its own quit, with its report and exit status 0.
#pragma once

namespace tarvelix::sdl_machine {

// Catches SIGINT and SIGTERM: the first asks for the end (machine_rules::request_end); a
// second one while the end is pending restores the terminal and ends the process the signal's
// default way.
void install_signal_handlers();

}  // namespace tarvelix::sdl_machine

namespace sdl_machine = tarvelix::sdl_machine;
