// The window's part in a game across machines where the build has no network (the browser
// build, without ENet, libsodium or threads): every option that asks for one is refused when
// the game would open it, and nothing else changes.
#include "frontend/network_game.h"

namespace frontend {

namespace {

// The options asked for what this build cannot do: the status of a mistake in them.
constexpr int kStatusNoNetwork = 2;

const std::string kNoStatus;

}  // namespace

bool open_network_game(const Options&, const std::string&, std::string*, std::string* error,
                       int* status) {
    *error = "this build cannot play across machines";
    *status = kStatusNoNetwork;
    return false;
}

bool network_game() {
    return false;
}

const std::string& network_status() {
    return kNoStatus;
}

void network_key(const hooks::Event&) {}

void network_tick() {}

void network_key_read(long) {}

bool network_rolls_back() {
    return false;
}

bool network_stop_wants_playing() {
    return false;
}

void network_stop(Recording*) {}

bool network_replaying() {
    return false;
}

int network_local_worms() {
    return 0;
}

int finish_network_game() {
    return 0;
}

}  // namespace frontend
