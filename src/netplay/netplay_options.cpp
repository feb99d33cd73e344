// The shared options of a game across machines (see netplay_options.h).
#include "netplay/netplay_options.h"

#include "netplay/headless_netplay.h"
#include "netplay/lockstep.h"
#include "netplay/messages.h"
#include "netplay/rollback.h"
#include "relay/wire.h"

namespace netplay {
namespace {

// Turns the text of each option into fields of a NetplayOptions, then judges the options together.
// A caller asks is_shared_netplay_option whether a name belongs here, hands the option to
// take_netplay_option, and calls check_netplay_options once every option is read, because a rule
// between two options cannot be judged while one may still follow. The struct is all that the
// steps share: its defaults (-1, 0, false or empty) stand for "not given", and the check relies on
// them. Errors pass through fail, which stores the text and returns false.
constexpr int kLargestPort = 65535;

// Decimal digits only, from least to most.
bool parse_bounded(const std::string& text, int least, int most, int* value) {
    // Nine digits at most keep number within even a 32-bit long: 999999999 still fits, so the sum
    // below cannot overflow. Empty text, signs and spaces fail too, and *value then stays as it
    // was.
    if (text.empty() || text.size() > 9) return false;
    long number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
    }
    if (number < least || number > most) return false;
    *value = static_cast<int>(number);
    return true;
}

// Returns false itself, so that a caller can word its error and give up in one statement.
bool fail(const std::string& message, std::string* error) {
    *error = message;
    return false;
}

// least is 0 where the host listens, as 0 asks for any free port, and 1 where a port is to be
// reached.
bool take_port(const std::string& value, int least, int* port, std::string* error) {
    if (parse_bounded(value, least, kLargestPort, port)) return true;
    return fail("'" + value + "' is not a UDP port, " + std::to_string(least) + " to 65535", error);
}

// HOST or HOST:PORT; the port is `usual` when not named.
bool take_address(const std::string& name, const std::string& value, int usual,
                  std::string* address, int* port, std::string* error) {
    // The last colon splits the value: "myhost:7000" gives myhost and 7000. Without a colon, rfind
    // gives npos, substr takes the whole value and the usual port stands.
    const std::size_t colon = value.rfind(':');
    *address = value.substr(0, colon);
    *port = usual;
    if (address->empty()) return fail(name + " needs a host, not '" + value + "'", error);
    // A colon with nothing after it is an error rather than the usual port, since parse_bounded
    // refuses empty text.
    return colon == std::string::npos || take_port(value.substr(colon + 1), 1, port, error);
}

}  // namespace

bool is_shared_netplay_option(const std::string& name) {
    // Keep this list in step with the branches of take_netplay_option: a name added only here
    // would be taken there as --password-file.
    for (const char* known :
         {"--host", "--join", "--watch", "--relay", "--worms", "--local-players", "--input-delay",
          "--max-rollback", "--lockstep", "--password-file", "--password"}) {
        if (name == known) return true;
    }
    return false;
}

bool take_netplay_option(const std::string& name, const std::string& value, NetplayOptions* options,
                         std::string* error) {
    if (name == "--password") {
        return fail(
            "--password would show the password to every user of this computer; put it in a "
            "file and give --password-file FILE",
            error);
    }
    if (name == "--host") {
        options->host = true;
        if (value.empty()) return true;
        // Port 0 can be named as well, so the port's value alone could not tell "--host 0" from a
        // bare --host.
        options->port_named = true;
        return take_port(value, 0, &options->port, error);
    }
    // Both fill the same address and port, so a second one overwrites the first;
    // check_netplay_options refuses the pair later.
    if (name == "--join" || name == "--watch") {
        (name == "--join" ? options->join : options->watch) = true;
        return take_address(name, value, kDefaultPort, &options->address, &options->port, error);
    }
    if (name == "--relay") {
        return take_address(name, value, relay::kDefaultPort, &options->relay, &options->relay_port,
                            error);
    }
    if (name == "--worms") return parse_worm_list(value, &options->worms, error);
    if (name == "--local-players") {
        if (parse_bounded(value, 0, kMaxWorms, &options->local_players)) return true;
        return fail("--local-players takes 0 to 8, not '" + value + "'", error);
    }
    // This is the wider range, that of lockstep. The narrower one of rollback waits for the check,
    // since --lockstep may come after this option.
    if (name == "--input-delay") {
        if (parse_bounded(value, 0, kMaxInputDelay, &options->input_delay)) return true;
        return fail("--input-delay takes 0 to " + std::to_string(kMaxInputDelay) +
                        " frames, not '" + value + "'",
                    error);
    }
    if (name == "--max-rollback") {
        if (parse_bounded(value, 1, kMaxRollbackLimit, &options->max_rollback)) return true;
        return fail("--max-rollback takes 1 to " + std::to_string(kMaxRollbackLimit) +
                        " frames, not '" + value + "'",
                    error);
    }
    if (name == "--lockstep") {
        if (!value.empty()) return fail("--lockstep takes no value", error);
        options->lockstep = true;
        return true;
    }
    // No name is tested here: whatever reaches this point counts as --password-file, so callers
    // must pass shared options only.
    if (value.empty()) return fail(name + " needs a file name", error);
    options->password_file = value;
    return true;
}

bool check_netplay_options(const NetplayOptions& options, const char* game_argument,
                           std::string* error) {
    const bool worms_given = options.worms != 0;
    // 0 is a value that can be given for --local-players, so "not given" is negative here, unlike
    // the worms' mask, where 0 means none named.
    const bool local_given = options.local_players >= 0;
    const int places = options.host + options.join + options.watch;
    if (places == 0) {
        // Finds one option that makes no sense alone, to name it in the error; with several given,
        // the first in this order is reported.
        const char* alone = worms_given                      ? "--worms"
                            : local_given                    ? "--local-players"
                            : options.input_delay >= 0       ? "--input-delay"
                            : options.max_rollback >= 0      ? "--max-rollback"
                            : options.lockstep               ? "--lockstep"
                            : !options.password_file.empty() ? "--password-file"
                            : !options.relay.empty()         ? "--relay"
                                                             : nullptr;
        if (alone == nullptr) return true;
        return fail(std::string(alone) + " is for --host, --join or --watch", error);
    }
    if (places > 1) return fail("give one of --host, --join and --watch", error);
    if (!options.host && game_argument != nullptr) {
        return fail(
            "the game's argument comes from the host, not '" + std::string(game_argument) + "'",
            error);
    }
    if (!options.host && options.input_delay >= 0)
        return fail("--input-delay is for the host", error);
    if (options.lockstep && options.max_rollback >= 0)
        return fail("--max-rollback is for rollback, not --lockstep", error);
    if (options.lockstep && options.input_delay == 0)
        return fail("in lockstep --input-delay takes 1 to 60 frames, not 0", error);
    // A delay not given is -1 and passes. A delay of 5, say, is refused here but passes with
    // --lockstep.
    if (!options.lockstep && options.input_delay > kMaxRollbackDelay) {
        return fail("--input-delay takes 0 to " + std::to_string(kMaxRollbackDelay) +
                        " frames in rollback (more with --lockstep)",
                    error);
    }
    if (options.watch && (worms_given || local_given))
        return fail("a watcher steers no worms: no --worms or --local-players", error);
    if (worms_given && local_given) return fail("give --worms or --local-players, not both", error);
    // Only the rules of a relay follow, so a direct game is accepted here.
    if (options.relay.empty()) return true;
    if (options.host && options.port_named)
        return fail("through a relay the host listens on no port: give --host alone", error);
    if (!options.host && !relay::is_room_code(options.address)) {
        return fail(std::string(options.join ? "--join" : "--watch") +
                        " takes a room's code (six letters) with --relay, not '" + options.address +
                        "'",
                    error);
    }
    return true;
}

}  // namespace netplay
