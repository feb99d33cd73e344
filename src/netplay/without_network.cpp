// tarvelix-headless in the browser build, which has no network to play across: no option
// asks for netplay there, so --host, --join and --watch are refused as unknown options,
// and the runner plays alone.
#include "netplay/headless_netplay.h"
#include "runner/headless_run.h"

namespace netplay {

bool wants_netplay(int, const char* const*) {
    return false;
}

bool print_help_if_asked(int, const char* const*) {
    return false;
}

int run_headless_netplay(int, const char* const*) {
    return runner::kStatusBadArguments;
}

}  // namespace netplay
