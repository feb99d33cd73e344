// The relay's logic (see relay.h).
#include "relay/relay.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace relay {
namespace {

// Relays frames between a host and the joiners of its room, which is found by a code. Every frame
// enters through receive(), which checks size, rate and shape, then opens a room, joins one,
// forwards or closes a link; output leaves through send() and the sink. machines_ knows each
// connection, rooms_ ties a code to its host and links, and the two must change together with
// counters_, whose connections count follows the entries in machines_. Callers pass the time in,
// and tick() must be called regularly to drop silent machines, forget idle addresses and work out
// the rates.
constexpr double kMsPerSecond = 1000;
constexpr double kMsPerMinute = 60 * kMsPerSecond;
// A link number travels in one byte of the frame header, so 255 is the last that fits.
constexpr int kLargestLink = 255;
constexpr int kCodeAttempts = 64;  // new codes tried before a room is refused as if full

// Refills a bucket of `capacity` tokens at `per_ms`, then takes `cost` if it holds that many.
bool take_tokens(double* tokens, double* last_ms, double per_ms, double capacity, double cost,
                 double now) {
    *tokens = std::min(capacity, *tokens + (now - *last_ms) * per_ms);
    *last_ms = now;
    // A refused call takes nothing but keeps the refill, so repeated failures do not delay
    // recovery.
    if (*tokens < cost) return false;
    *tokens -= cost;
    return true;
}

// Appends one metric in the Prometheus text format. The name is written three times into a buffer
// of 256 bytes, and snprintf cuts off what does not fit, the closing newline included, so names
// and help texts must stay short.
void add_metric(std::string* text, const char* name, const char* type, const char* help,
                double value) {
    char line[256];
    std::snprintf(line, sizeof line, "# HELP %s %s\n# TYPE %s %s\n%s %.17g\n", name, help, name,
                  type, name, value);
    *text += line;
}

}  // namespace

const char* refusal_text(Refusal refusal) {
    switch (refusal) {
        case Refusal::kVersion:
            return "the relay speaks another version";
        case Refusal::kNoRoom:
            return "no room has that code";
        case Refusal::kRoomFull:
            return "the room is full";
        case Refusal::kRelayFull:
            return "the relay has no room left; try later";
        case Refusal::kTooMany:
            return "too many tries from this address; wait a minute";
    }
    // Reached only by a value outside the enumeration, since each case above returns.
    return "refused";
}

// The names are label values in metrics(). They are looked up by the number of the Drop, so their
// order must follow the enumeration; the assertion checks only how many there are. kCount itself
// is not a valid argument.
const char* drop_name(Drop drop) {
    static const char* const kNames[] = {
        "malformed", "oversized", "rate",       "bytes",     "slow",    "silent", "wrong_code",
        "expired",   "tries",     "relay_full", "room_full", "version", "no_link"};
    static_assert(sizeof kNames / sizeof kNames[0] == static_cast<int>(Drop::kCount));
    return kNames[static_cast<int>(drop)];
}

Relay::Relay(const Limits& limits, RandomBelow random, Sink* sink)
    : limits_(limits), random_(std::move(random)), sink_(sink) {}

// Both buckets start full, at the burst of a single machine, and the silence clock starts now. A
// client already known keeps its old entry and is not counted again, because emplace does not
// replace.
void Relay::connect(ClientId client, const std::string& address, double now_ms) {
    Machine machine;
    machine.address = address;
    machine.connected_ms = machine.last_heard_ms = now_ms;
    machine.messages.last_ms = machine.bytes.last_ms = now_ms;
    machine.messages.tokens = limits_.messages_per_second * limits_.burst_seconds;
    machine.bytes.tokens = limits_.bytes_per_second * limits_.burst_seconds;
    if (machines_.emplace(client, std::move(machine)).second) ++counters_.connections;
}

// The order of checks decides which drop is counted: size, then rate, then shape. The handlers may
// erase the machine, which leaves the pointer dangling, so each call to one is followed by a
// return.
void Relay::receive(ClientId client, const std::uint8_t* bytes, std::size_t size, double now_ms) {
    const auto found = machines_.find(client);
    // A client already let go may still have frames on the way; they are ignored and not counted.
    if (found == machines_.end()) return;
    Machine* machine = &found->second;
    ++counters_.messages_in;
    counters_.bytes_in += static_cast<long>(size);
    if (size > kMaxFrameBytes) return expel(client, Drop::kOversized);
    Drop over = Drop::kRate;
    if (!within_rate(machine, size, now_ms, &over)) return expel(client, over);
    // Set only after the size and rate checks, and before the frame's kind is known, so any frame
    // within the limits counts as a sign of life.
    machine->last_heard_ms = now_ms;
    if (size < kFrameHeaderBytes) return expel(client, Drop::kMalformed);
    const Kind kind = static_cast<Kind>(bytes[0]);
    const bool in_room = !machine->room.empty();
    if (kind == Kind::kHost && !in_room) return welcome_host(client, machine, bytes, size, now_ms);
    if (kind == Kind::kJoin && !in_room)
        return welcome_joiner(client, machine, bytes, size, now_ms);
    if ((kind == Kind::kReliable || kind == Kind::kQuick) && in_room)
        return forward(machine, bytes, size);
    // Nothing is left to do for a keep-alive: its arrival has already renewed last_heard_ms.
    if (kind == Kind::kAlive && in_room && size == kFrameHeaderBytes) return;
    if (kind == Kind::kClose && in_room && size == kFrameHeaderBytes + 4)
        return close_link(client, machine, bytes);
    // Also reached by a well-formed frame in the wrong state, such as a second kHost from a
    // machine in a room or a kReliable from one outside.
    expel(client, Drop::kMalformed);
}

// Charges one message and then the frame's bytes. A host sends separately to each joiner, so its
// rate and burst grow with their number: with 3 joiners it gets three times the allowance, with
// none or one the plain one. On failure, reason tells which bucket ran out.
bool Relay::within_rate(Machine* machine, std::size_t size, double now, Drop* reason) {
    double scale = 1;
    if (machine->host) {
        const auto room = rooms_.find(machine->room);
        if (room != rooms_.end()) scale = std::max<double>(1, room->second.joiners.size());
    }
    const double messages = limits_.messages_per_second * scale;
    const double bytes = limits_.bytes_per_second * scale;
    if (!take_tokens(&machine->messages.tokens, &machine->messages.last_ms, messages / kMsPerSecond,
                     messages * limits_.burst_seconds, 1, now)) {
        *reason = Drop::kRate;
        return false;
    }
    if (!take_tokens(&machine->bytes.tokens, &machine->bytes.last_ms, bytes / kMsPerSecond,
                     bytes * limits_.burst_seconds, static_cast<double>(size), now)) {
        *reason = Drop::kBytes;
        return false;
    }
    return true;
}

// Hosting and joining draw on the same allowance, kept by address and not by connection, so
// reconnecting does not renew it. A new address starts with a full bucket and pays for this try at
// once.
bool Relay::try_allowed(const std::string& address, double now) {
    auto found = tries_.find(address);
    if (found == tries_.end()) {
        // Addresses beyond the table's bound are turned away until tick() forgets those
        // whose allowance has filled again: memory stays bounded whoever knocks.
        if (tries_.size() >= limits_.max_addresses) return false;
        found = tries_.emplace(address, Bucket{limits_.tries_burst, now}).first;
    }
    return take_tokens(&found->second.tokens, &found->second.last_ms,
                       limits_.tries_per_minute / kMsPerMinute, limits_.tries_burst, 1, now);
}

// The checks on size and version come before try_allowed(), so a frame that fails them uses up no
// try. Nothing is stored until every check has passed, which lets refuse() simply erase the
// machine.
void Relay::welcome_host(ClientId client, Machine* machine, const std::uint8_t* bytes,
                         std::size_t size, double now) {
    if (size != kFrameHeaderBytes) return expel(client, Drop::kMalformed);
    if (bytes[1] != kWireVersion) return refuse(client, Refusal::kVersion, Drop::kVersion);
    if (!try_allowed(machine->address, now)) return refuse(client, Refusal::kTooMany, Drop::kTries);
    if (static_cast<int>(rooms_.size()) >= limits_.max_rooms)
        return refuse(client, Refusal::kRelayFull, Drop::kRelayFull);
    const std::string code = new_code();
    if (code.empty()) return refuse(client, Refusal::kRelayFull, Drop::kRelayFull);
    Room room;
    room.host = client;
    room.opened_ms = now;
    rooms_.emplace(code, std::move(room));
    machine->room = code;
    machine->host = true;
    ++counters_.rooms;
    ++counters_.rooms_opened;
    ++counters_.machines;
    std::uint8_t frame[kFrameHeaderBytes + kCodeLetters] = {static_cast<std::uint8_t>(Kind::kRoom),
                                                            0};
    std::memcpy(frame + kFrameHeaderBytes, code.data(), kCodeLetters);
    send(client, true, frame, sizeof frame);
}

// Draws random codes until one is not in use. An empty string means that every attempt hit an open
// room's code, and the caller must treat it as failure: an empty room name marks a machine outside
// any room.
std::string Relay::new_code() {
    for (int attempt = 0; attempt < kCodeAttempts; ++attempt) {
        std::string code(kCodeLetters, ' ');
        for (char& letter : code) letter = kCodeAlphabet[random_(kCodeAlphabetSize)];
        if (rooms_.count(code) == 0) return code;
    }
    return "";
}

void Relay::welcome_joiner(ClientId client, Machine* machine, const std::uint8_t* bytes,
                           std::size_t size, double now) {
    if (size != kFrameHeaderBytes + kCodeLetters) return expel(client, Drop::kMalformed);
    if (bytes[1] != kWireVersion) return refuse(client, Refusal::kVersion, Drop::kVersion);
    if (!try_allowed(machine->address, now)) return refuse(client, Refusal::kTooMany, Drop::kTries);
    const std::string code(bytes + kFrameHeaderBytes, bytes + kFrameHeaderBytes + kCodeLetters);
    const auto found = rooms_.find(code);
    if (found == rooms_.end()) return refuse(client, Refusal::kNoRoom, Drop::kWrongCode);
    Room& room = found->second;
    // The lifetime limits only joining: a room older than this stays open for the machines already
    // in it.
    if (now - room.opened_ms > limits_.code_lifetime_ms)
        return refuse(client, Refusal::kNoRoom, Drop::kExpired);
    // The host counts as one machine, so a limit of 4 allows 3 joiners.
    const int machines = 1 + static_cast<int>(room.joiners.size());
    if (machines >= limits_.machines_per_room || room.next_link > kLargestLink)
        return refuse(client, Refusal::kRoomFull, Drop::kRoomFull);
    // Link numbers are not reused after a joiner leaves, so a late frame for a closed link cannot
    // reach a newcomer. A room that has used up link 255 therefore takes no more joiners, even
    // with places free.
    const auto link = static_cast<std::uint8_t>(room.next_link++);
    room.joiners.emplace(link, client);
    machine->room = code;
    machine->link = link;
    ++counters_.machines;
    send_control(client, Kind::kAccepted, 0);
    send_control(room.host, Kind::kArrived, link);
}

// Byte 1 of the header is the address. A host writes the link it wants to reach, and the joiner
// receives 0; a joiner's own value is overwritten with its link, so the host can tell who sent the
// frame. The copy fits because receive() has already turned away anything above kMaxFrameBytes.
void Relay::forward(const Machine* machine, const std::uint8_t* bytes, std::size_t size) {
    const auto room = rooms_.find(machine->room);
    if (room == rooms_.end()) return;
    ClientId to = room->second.host;
    std::uint8_t frame[kMaxFrameBytes];
    std::copy(bytes, bytes + size, frame);
    if (machine->host) {
        const auto joiner = room->second.joiners.find(bytes[1]);
        // The joiner may have left while the host's frame was on its way, so this is counted
        // without dropping the host.
        if (joiner == room->second.joiners.end()) return count(Drop::kNoLink);
        to = joiner->second;
        frame[1] = 0;
    } else {
        frame[1] = machine->link;
    }
    // Only kReliable asks the sink for reliable delivery; kQuick goes without it.
    send(to, static_cast<Kind>(bytes[0]) == Kind::kReliable, frame, size);
}

// A joiner closes its own link and is let go, whatever link it wrote in the header. A host names
// one joiner to let go, and its room stays open.
void Relay::close_link(ClientId client, Machine* machine, const std::uint8_t* bytes) {
    const std::uint32_t why = get_u32(bytes + kFrameHeaderBytes);
    if (!machine->host) {
        leave_room(machine, why);
        machines_.erase(client);
        --counters_.connections;
        sink_->close(client, why);
        return;
    }
    const auto room = rooms_.find(machine->room);
    if (room == rooms_.end()) return;
    const auto joiner = room->second.joiners.find(bytes[1]);
    if (joiner == room->second.joiners.end()) return count(Drop::kNoLink);
    const ClientId gone = joiner->second;
    std::uint8_t frame[kFrameHeaderBytes + 4] = {static_cast<std::uint8_t>(Kind::kClose), 0};
    put_u32(why, frame + kFrameHeaderBytes);
    // The frame must go out before the sink closes the connection, so that the joiner learns why.
    send(gone, true, frame, sizeof frame);
    room->second.joiners.erase(joiner);
    machines_.erase(gone);
    --counters_.machines;
    --counters_.connections;
    sink_->close(gone, why);
}

// Takes a machine out of its room: a joiner's host hears that its link closed; a host's
// room closes, and its joiners are told and let go.
void Relay::leave_room(Machine* machine, std::uint32_t why) {
    // A machine outside a room has an empty code, which no room has, so the call does nothing for
    // it.
    const auto room = rooms_.find(machine->room);
    if (room == rooms_.end()) return;
    // Counts out the machine itself; the loop below counts out each joiner. The machine's own
    // entry in machines_ and its connection count are left to the caller.
    --counters_.machines;
    std::uint8_t frame[kFrameHeaderBytes + 4] = {static_cast<std::uint8_t>(Kind::kClose), 0};
    put_u32(why, frame + kFrameHeaderBytes);
    if (!machine->host) {
        room->second.joiners.erase(machine->link);
        frame[1] = machine->link;
        send(room->second.host, true, frame, sizeof frame);
        return;
    }
    for (const auto& [link, joiner] : room->second.joiners) {
        send(joiner, true, frame, sizeof frame);
        // Erased before the sink closes it, so that a disconnect() reported for this joiner finds
        // nothing and counts nothing twice.
        machines_.erase(joiner);
        --counters_.machines;
        --counters_.connections;
        sink_->close(joiner, why);
    }
    rooms_.erase(room);
    --counters_.rooms;
}

// Used only for machines not yet in a room, so there is no room to leave. The refusal is sent
// before the close, and the client has to connect again for another try.
void Relay::refuse(ClientId client, Refusal refusal, Drop reason) {
    count(reason);
    const std::uint8_t frame[kFrameHeaderBytes] = {static_cast<std::uint8_t>(Kind::kRefused),
                                                   static_cast<std::uint8_t>(refusal)};
    send(client, true, frame, sizeof frame);
    machines_.erase(client);
    --counters_.connections;
    sink_->close(client, kCloseRefused);
}

// Unlike disconnect(), counts a reason and closes the connection itself. A client no longer known
// is ignored, which tick() relies on.
void Relay::expel(ClientId client, Drop reason) {
    const auto found = machines_.find(client);
    if (found == machines_.end()) return;
    count(reason);
    leave_room(&found->second, kCloseDropped);
    machines_.erase(client);
    --counters_.connections;
    sink_->close(client, kCloseDropped);
}

// The connection is already gone, so the sink is not asked to close it and no drop is counted. A
// host's joiners are still let go, with 0 as the reason.
void Relay::disconnect(ClientId client) {
    const auto found = machines_.find(client);
    if (found == machines_.end()) return;
    leave_room(&found->second, 0);
    machines_.erase(found);
    --counters_.connections;
}

void Relay::drop(ClientId client, Drop reason) {
    expel(client, reason);
}

void Relay::tick(double now_ms) {
    // Collected first, because expel() erases from machines_ and would upset the loop. Dropping a
    // host also removes its joiners, so a later client in the list may be gone by its turn.
    std::vector<ClientId> silent;
    for (const auto& [client, machine] : machines_) {
        const bool waiting =
            machine.room.empty() && now_ms - machine.connected_ms > limits_.hello_limit_ms;
        if (waiting || now_ms - machine.last_heard_ms > limits_.silence_limit_ms)
            silent.push_back(client);
    }
    for (const ClientId client : silent) expel(client, Drop::kSilent);
    for (auto it = tries_.begin(); it != tries_.end();) {
        // Works on a copy at a cost of 0, just to see how full the bucket would be now. With a
        // burst of 5, 10 tries a minute and 2 tokens left, the address is forgotten after about 18
        // seconds. Nothing is lost, since a new bucket starts full too.
        Bucket refilled = it->second;
        take_tokens(&refilled.tokens, &refilled.last_ms, limits_.tries_per_minute / kMsPerMinute,
                    limits_.tries_burst, 0, now_ms);
        it = refilled.tokens >= limits_.tries_burst ? tries_.erase(it) : std::next(it);
    }
    // A negative start means that no window is open yet: the first tick only takes the starting
    // counts.
    if (window_ms_ < 0) {
        window_ms_ = now_ms;
        window_start_ = counters_;
        return;
    }
    const double seconds = (now_ms - window_ms_) / kMsPerSecond;
    // Shorter windows are left to grow, so the rates cover at least a second: 300 frames in 1.5
    // seconds give 200.
    if (seconds < 1) return;
    counters_.messages_in_per_second =
        static_cast<double>(counters_.messages_in - window_start_.messages_in) / seconds;
    counters_.bytes_in_per_second =
        static_cast<double>(counters_.bytes_in - window_start_.bytes_in) / seconds;
    counters_.messages_out_per_second =
        static_cast<double>(counters_.messages_out - window_start_.messages_out) / seconds;
    counters_.bytes_out_per_second =
        static_cast<double>(counters_.bytes_out - window_start_.bytes_out) / seconds;
    window_ms_ = now_ms;
    window_start_ = counters_;
}

// All output passes through here so that it is counted. The counts cover what was handed to the
// sink, not what arrived.
void Relay::send(ClientId to, bool reliable, const std::uint8_t* bytes, std::size_t size) {
    ++counters_.messages_out;
    counters_.bytes_out += static_cast<long>(size);
    sink_->send(to, reliable, bytes, size);
}

void Relay::send_control(ClientId to, Kind kind, std::uint8_t link) {
    const std::uint8_t frame[kFrameHeaderBytes] = {static_cast<std::uint8_t>(kind), link};
    send(to, true, frame, sizeof frame);
}

// The 1 is the host, whose leaving closes the room; 0 therefore means that no such room is open.
int Relay::room_machines(const std::string& code) const {
    const auto room = rooms_.find(code);
    if (room == rooms_.end()) return 0;
    return 1 + static_cast<int>(room->second.joiners.size());
}

std::string Relay::metrics() const {
    const Counters& c = counters_;
    std::string text;
    add_metric(&text, "tarvelix_relay_rooms", "gauge", "Rooms open.", c.rooms);
    add_metric(&text, "tarvelix_relay_machines", "gauge", "Machines in a room.", c.machines);
    add_metric(&text, "tarvelix_relay_connections", "gauge", "Connections, in a room or not.",
               c.connections);
    add_metric(&text, "tarvelix_relay_rooms_opened_total", "counter", "Rooms opened.",
               c.rooms_opened);
    add_metric(&text, "tarvelix_relay_messages_in_total", "counter", "Frames received.",
               c.messages_in);
    add_metric(&text, "tarvelix_relay_bytes_in_total", "counter", "Bytes received.", c.bytes_in);
    add_metric(&text, "tarvelix_relay_messages_out_total", "counter", "Frames sent.",
               c.messages_out);
    add_metric(&text, "tarvelix_relay_bytes_out_total", "counter", "Bytes sent.", c.bytes_out);
    add_metric(&text, "tarvelix_relay_messages_in_per_second", "gauge",
               "Frames received a second, over the last second.", c.messages_in_per_second);
    add_metric(&text, "tarvelix_relay_bytes_in_per_second", "gauge",
               "Bytes received a second, over the last second.", c.bytes_in_per_second);
    add_metric(&text, "tarvelix_relay_messages_out_per_second", "gauge",
               "Frames sent a second, over the last second.", c.messages_out_per_second);
    add_metric(&text, "tarvelix_relay_bytes_out_per_second", "gauge",
               "Bytes sent a second, over the last second.", c.bytes_out_per_second);
    text +=
        "# HELP tarvelix_relay_drops_total Refusals and drops, by reason.\n"
        "# TYPE tarvelix_relay_drops_total counter\n";
    // Every reason is listed, those still at zero included, so each series exists from the start.
    for (int i = 0; i < static_cast<int>(Drop::kCount); ++i) {
        text += std::string("tarvelix_relay_drops_total{reason=\"") +
                drop_name(static_cast<Drop>(i)) + "\"} " + std::to_string(c.drops[i]) + "\n";
    }
    return text;
}

}  // namespace relay
