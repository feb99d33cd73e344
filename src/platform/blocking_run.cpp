// run_to_exit for the machines whose delay blocks (headless, SDL): the program's steps in a
// loop on the program's own call.
#include <cstdlib>

#include "platform/platform.h"

namespace tarvelix::platform {

void run_to_exit(const SteppedProgram& program) {
    while (!program.ended()) {
        if (const unsigned ms = program.wait_ms()) delay(ms);
        program.step();
    }
    std::exit(program.exit_status());
}

}  // namespace tarvelix::platform
