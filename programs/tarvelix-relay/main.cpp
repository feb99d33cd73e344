// tarvelix-relay: hosts and joiners connect out to it and meet in a room by its code; it
// forwards the game's messages between the machines of each room (see docs/relay.md).
#include <csignal>
#include <cstdio>
#include <string>

#include "relay/relay_server.h"
#include "version_option.h"

namespace {

// Turns the command line into relay::ServerOptions, opens a server with them, reports its ports on
// stderr and serves until SIGINT or SIGTERM. parse_options fills the options and main hands them
// to relay::Server::open. The signal handler reaches the running server through g_server, so that
// pointer is set before the handlers are installed and cleared once run returns. The exit status
// is 2 for a bad command line, 1 when the server cannot open, else 0.
const char* const kUsage =
    "Usage: tarvelix-relay [--port P] [--ws-port Q] [--metrics-port M] [--max-rooms R]\n"
    "                      [--loopback]\n"
    "  --port P          ENet for the programs, UDP (default 7471; 0: a free port)\n"
    "  --ws-port Q       WebSocket for browsers, and /metrics and /health over HTTP, TCP\n"
    "  --metrics-port M  /metrics and /health over HTTP alone, TCP\n"
    "  --max-rooms R     rooms open at once, 1 to 100000 (default 1000)\n"
    "  --rate N          messages a second each machine may send, 10 to 10000000\n"
    "                    (default 4000; bytes a second: 32 times that)\n"
    "  --loopback        listen on 127.0.0.1 only\n"
    "Ends on SIGINT or SIGTERM. See docs/relay.md.\n";

// Not an owner: main holds the server. A signal handler gets nothing but the signal's number, so
// it finds the server here.
relay::Server* g_server = nullptr;

// The handlers stay installed after main clears g_server; a signal that comes then finds null and
// does nothing.
void stop_serving(int) {
    if (g_server != nullptr) g_server->stop();
}

// Takes digits alone, so no sign or space. Nine digits at most (999999999) fit a 32-bit long, so
// std::stol cannot throw.
bool parse_number(const std::string& text, long least, long most, long* value) {
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *value = std::stol(text);
    return *value >= least && *value <= most;
}

int refuse(const std::string& message) {
    std::fprintf(stderr, "tarvelix-relay: %s\n%s", message.c_str(), kUsage);
    return 2;
}

// False with a message for a bad command line; help set when it asked for help.
bool parse_options(int argc, char** argv, relay::ServerOptions* options, bool* help,
                   std::string* error) {
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        // Returns at once: options after --help are not looked at, but a bad one before it is
        // still refused.
        if (name == "--help") {
            *help = true;
            return true;
        }
        if (name == "--loopback") {
            options->loopback = true;
            continue;
        }
        const bool port = name == "--port" || name == "--ws-port" || name == "--metrics-port";
        if (!port && name != "--max-rooms" && name != "--rate") {
            *error = "unknown option '" + name + "'";
            return false;
        }
        // The next argument is the value whatever it looks like: "--port --loopback" fails as a
        // port number.
        if (i + 1 >= argc) {
            *error = name + " wants a value";
            return false;
        }
        const std::string value = argv[++i];
        long number = 0;
        if (name == "--rate") {
            if (!parse_number(value, 10, 10000000, &number)) {
                *error = "'" + value + "' is not a rate, 10 to 10000000 messages a second";
                return false;
            }
            // Both limits follow from the one number: 4000 messages give 128000 bytes a second.
            options->limits.messages_per_second = static_cast<double>(number);
            options->limits.bytes_per_second = 32.0 * static_cast<double>(number);
            continue;
        }
        if (!parse_number(value, port ? 0 : 1, port ? 65535 : 100000, &number)) {
            *error = "'" + value + "' is not " +
                     (port ? std::string("a port, 0 to 65535") : "a count of rooms, 1 to 100000");
            return false;
        }
        // An option given twice keeps its last value.
        if (name == "--port") options->port = static_cast<int>(number);
        if (name == "--ws-port") options->ws_port = static_cast<int>(number);
        if (name == "--metrics-port") options->metrics_port = static_cast<int>(number);
        if (name == "--max-rooms") options->limits.max_rooms = static_cast<int>(number);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (programs::print_version_if_asked(argc, argv, "tarvelix-relay")) return 0;
    relay::ServerOptions options;
    bool help = false;
    std::string error;
    if (!parse_options(argc, argv, &options, &help, &error)) return refuse(error);
    if (help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    auto server = relay::Server::open(options, &error);
    if (!server) {
        std::fprintf(stderr, "tarvelix-relay: %s\n", error.c_str());
        return 1;
    }
    // Asked of the server, not of the options, where port 0 stands for a free port.
    std::string ports = "ENet on UDP port " + std::to_string(server->port());
    if (server->ws_port() >= 0)
        ports += ", WebSocket and metrics on TCP port " + std::to_string(server->ws_port());
    if (server->metrics_port() >= 0)
        ports += ", metrics on TCP port " + std::to_string(server->metrics_port());
    std::fprintf(stderr, "tarvelix-relay: %s; at most %d rooms\n", ports.c_str(),
                 options.limits.max_rooms);
    std::fflush(stderr);
    g_server = server.get();
    std::signal(SIGINT, stop_serving);
    std::signal(SIGTERM, stop_serving);
    // Writing to a connection the other end has closed then fails with an error instead of ending
    // the process.
    std::signal(SIGPIPE, SIG_IGN);
    server->run();
    g_server = nullptr;
    return 0;
}
