// The host's part of the protocol (see protocol.h): the lobby, the merging of every
// machine's keys into frames, the comparison of digests, and who is dropped when.
//
// During the game the frames and keys travel on the quick channel only, each message
// carrying the last frames again, and a machine whose game waits asks for what it lacks:
// under loss, play goes on with a lost datagram costing a frame or a round trip, and no
// retransmission timeout of the transport decides that a machine is gone. That is decided
// here, from what was heard and when.
#include <algorithm>
#include <cstring>
#include <map>

#include "netplay/lockstep.h"
#include "netplay/protocol.h"
#include "netplay/rollback.h"

namespace netplay {
namespace {

constexpr double kLobbyPingMs = 50;
constexpr double kGamePingMs = 500;
constexpr int kRoundTripsToStart = 4;
constexpr long kRejoinLeadFrames = 70;
constexpr int kResendMessages = 4;
// A state's piece: type, size, offset, length, bytes, then the tag.
static_assert(1 + 4 + 4 + 2 + kStatePieceBytes + kTagBytes <= kMaxMessageBytes, "piece");

bool same_input(const FrameInput& a, const FrameInput& b) {
    return a.count == b.count && std::memcmp(a.keys, b.keys, a.count) == 0;
}

void fill_table(const std::vector<MachineEntry>& table, Message* message) {
    message->machine_count = static_cast<std::uint8_t>(table.size());
    for (std::size_t i = 0; i < table.size(); ++i) message->machines[i] = table[i];
}

}  // namespace

// One connection: a joiner, or a stranger that has not said its hello yet.
struct HostProtocol::Connection {
    enum class Stage { kChallenged, kMember, kGone };
    PeerId peer = 0;
    std::string address;
    Stage stage = Stage::kChallenged;
    std::uint8_t nonce[kNonceBytes] = {};
    bool sealed = false;  // its messages authenticated with key
    Key key;
    long join_order = 0;
    double connected_ms = 0;
    double last_heard_ms = 0;
    double last_sent_ms = 0;
    double last_ping_ms = 0;
    double last_request_ms = 0;
    // The pings not yet answered: their numbers and when they went.
    std::uint32_t ping_ids[kRoundTrips] = {};
    double ping_sent_ms[kRoundTrips] = {};
    int next_ping = 0;
    double round_trips[kRoundTrips] = {};
    int round_trip_count = 0;
    MachineEntry entry;           // worms and role once a member
    int machine = -1;             // its number in the game, once started
    bool closing = false;         // said goodbye, its disconnect not yet come
    bool awaiting_state = false;  // joined the game begun, the state not yet sent
};

// A machine of the game as the host keeps it.
struct HostProtocol::MachineState {
    MachineEntry entry;
    Connection* connection = nullptr;
    long left_from = -1;     // the first frame without its keys, once it left
    long back_from = -1;     // the first frame with its keys again, once it came back
    double dropped_ms = -1;  // when it was dropped, while it may come back
    long last_digest = -1;
    InputSlot inputs[kRing];
    DigestSlot digests[kRing];
};

// The password's key is made once, with a salt of this game's own.
HostProtocol::HostProtocol(const HostSettings& settings, Transport* transport, const Clock* clock)
    : Protocol(transport, clock), settings_(settings) {
    if (!settings_.password.set()) return;
    make_salt(salt_);
    if (!derive_key(settings_.password, salt_, &key_)) make_nonce(key_.bytes);  // none can join
}

const Key* HostProtocol::key_for(PeerId peer) const {
    for (const auto& c : connections_) {
        if (c->peer == peer && c->sealed) return &c->key;
    }
    return nullptr;
}

// Whether the hello proves the password. Each wrong guess makes its address wait before the
// next is heard: a second after the first, twice as long after each further one, at most
// a minute; a hello that comes before is turned away unheard. A room of a relay hears every
// machine from the one loopback address and port of the relay transport, so a wait there
// would turn away every joiner after one stranger's guess: there each connection has its
// one hello heard, and the relay bounds the tries of each real address instead.
bool HostProtocol::password_proved(Connection* c, const Message& hello) {
    if (settings_.loopback) return proof_heard(*c, hello);
    const std::string address = c->address.substr(0, c->address.rfind(':'));
    Guesses& guesses = guesses_[address];
    if (now() < guesses.wait_until_ms) {
        ++drops_.guesses;
        return false;
    }
    if (proof_heard(*c, hello)) {
        guesses_.erase(address);
        return true;
    }
    ++guesses.wrong;
    guesses.wait_until_ms =
        now() + std::min(1000.0 * (1 << std::min(guesses.wrong - 1, 6)), 60000.0);
    return false;
}

// Whether the hello's proof matches the challenge; a wrong one is counted.
bool HostProtocol::proof_heard(const Connection& c, const Message& hello) {
    if (proof_matches(key_, Side::kJoiner, c.nonce, hello.nonce, hello.proof)) return true;
    ++drops_.guesses;
    return false;
}

HostProtocol::~HostProtocol() = default;

// ---- the lobby ----

std::vector<HostProtocol::Connection*> HostProtocol::members() const {
    std::vector<Connection*> list;
    for (const auto& c : connections_) {
        if (c->stage == Connection::Stage::kMember) list.push_back(c.get());
    }
    std::sort(list.begin(), list.end(), [](const Connection* a, const Connection* b) {
        return a->join_order < b->join_order;
    });
    return list;
}

std::vector<MachineEntry> HostProtocol::lobby() const {
    if (started_) return game_.machines;
    std::vector<MachineEntry> table;
    table.push_back({0, settings_.worms, Role::kHost});
    std::uint8_t number = 1;
    for (const Connection* c : members()) {
        MachineEntry entry = c->entry;
        entry.machine = number++;
        table.push_back(entry);
    }
    return table;
}

int HostProtocol::pending() const {
    int count = 0;
    for (const auto& c : connections_) {
        if (c->stage == Connection::Stage::kChallenged) ++count;
    }
    return count;
}

void HostProtocol::send_to_members(const Message& message, Channel channel) {
    for (auto& c : connections_) {
        if (c->stage == Connection::Stage::kMember) {
            send(c->peer, message, channel);
            c->last_sent_ms = now();
        }
    }
}

void HostProtocol::broadcast_lobby() {
    Message lobby_message;
    lobby_message.type = MessageType::kLobby;
    fill_table(lobby(), &lobby_message);
    send_to_members(lobby_message, Channel::kReliable);
}

void HostProtocol::refuse(Connection* c, RefuseReason reason, std::uint8_t detail) {
    Message refusal;
    refusal.type = MessageType::kRefuse;
    refusal.reason = reason;
    refusal.detail = detail;
    send(c->peer, refusal, Channel::kReliable);
    notices_.push_back("refused a machine at " + c->address + ": " + refusal_text(reason, detail));
    transport_->disconnect(c->peer, kByeRefused);
    c->stage = Connection::Stage::kGone;
}

std::uint8_t HostProtocol::taken_worms() const {
    std::uint8_t taken = settings_.worms;
    for (const Connection* c : members()) taken |= c->entry.worms;
    return taken;
}

void HostProtocol::on_connect(PeerId peer) {
    auto c = std::make_unique<Connection>();
    c->peer = peer;
    c->address = transport_->address(peer);
    if (pending() >= kMaxPending) evict_oldest_pending();
    c->connected_ms = c->last_heard_ms = now();
    make_nonce(c->nonce);
    Message challenge;
    challenge.type = MessageType::kChallenge;
    std::memcpy(challenge.nonce, c->nonce, kNonceBytes);
    challenge.password_wanted = settings_.password.set();
    std::memcpy(challenge.salt, salt_, kSaltBytes);
    send(peer, challenge, Channel::kReliable);
    c->last_sent_ms = now();
    connections_.push_back(std::move(c));
}

// A flood of connections that never say hello holds no more than kMaxPending slots: each
// new one pushes out the oldest still silent, so that a machine that answers its challenge
// within the time kMaxPending more strangers take gets in. Each is counted.
void HostProtocol::evict_oldest_pending() {
    Connection* oldest = nullptr;
    for (auto& c : connections_) {
        if (c->stage != Connection::Stage::kChallenged) continue;
        if (oldest == nullptr || c->connected_ms < oldest->connected_ms) oldest = c.get();
    }
    if (oldest == nullptr) return;
    ++drops_.pending;
    transport_->drop(oldest->peer);
    oldest->stage = Connection::Stage::kGone;
}

void HostProtocol::hello(Connection* c, const Message& hello) {
    if (c->stage != Connection::Stage::kChallenged) {
        ++drops_.replayed;
        return;
    }
    if (hello.version != kProtocolVersion) return refuse(c, RefuseReason::kVersion, 0);
    if (settings_.password.set() && !password_proved(c, hello)) {
        return refuse(c, RefuseReason::kPassword, 0);
    }
    if (hello.data_digest != settings_.data_digest) {
        return refuse(c, RefuseReason::kDataFiles, 0);
    }
    if (started_) return late_hello(c, hello);
    if (members().size() + 1 >= static_cast<std::size_t>(kMaxMachines)) {
        return refuse(c, RefuseReason::kFull, 0);
    }
    std::uint8_t worms = 0;
    if (hello.role == Role::kPlayer) {
        RefuseReason reason = RefuseReason::kNoFreeWorm;
        std::uint8_t worm = 0;
        if (!assign_worms(taken_worms(), settings_.players, hello.worms, hello.local_players,
                          &worms, &reason, &worm)) {
            return refuse(c, reason, worm);
        }
    }
    c->stage = Connection::Stage::kMember;
    c->entry.worms = worms;
    c->entry.role = worms == 0 ? Role::kWatcher : Role::kPlayer;
    c->join_order = next_join_order_++;
    const auto table = lobby();
    welcome(c, hello, table.back());  // the newest member comes last
    broadcast_lobby();
    notices_.push_back(describe_machine(table.back()) + " joined from " + c->address);
}

void HostProtocol::welcome(Connection* c, const Message& hello, const MachineEntry& entry) {
    Message welcome_message;
    welcome_message.type = MessageType::kWelcome;
    welcome_message.worms = entry.worms;
    welcome_message.machine = entry.machine;
    if (settings_.password.set()) {
        prove(key_, Side::kHost, c->nonce, hello.nonce, welcome_message.proof);
        c->key = connection_key(key_, c->nonce, hello.nonce);
    }
    send(c->peer, welcome_message, Channel::kReliable);
    c->sealed = settings_.password.set();
}

// A join once the game has begun: a watcher, under a machine number of its own, or a player
// dropped less than kRejoinLimitMs ago that asks for exactly its worms again, under its old
// number. Either waits for a state of the game, which the frame driver gives at its next
// frame, and follows from there.
void HostProtocol::late_hello(Connection* c, const Message& hello) {
    MachineEntry entry;
    if (hello.role == Role::kWatcher) {
        const int number = free_machine_number();
        if (number < 0) return refuse(c, RefuseReason::kFull, 0);
        entry = {static_cast<std::uint8_t>(number), 0, Role::kWatcher};
        MachineState& m = machines_[static_cast<std::size_t>(number)];
        m = MachineState();
        m.entry = entry;
        m.connection = c;
        game_.machines.push_back(entry);
    } else {
        MachineState* m = rejoinable(hello.worms);
        if (m == nullptr) return refuse(c, RefuseReason::kStarted, 0);
        entry = m->entry;
        m->connection = c;
        m->dropped_ms = -1;
    }
    c->stage = Connection::Stage::kMember;
    c->entry = entry;
    c->machine = entry.machine;
    c->join_order = next_join_order_++;
    c->awaiting_state = true;
    welcome(c, hello, entry);
    notices_.push_back(describe_machine(entry) + " joins the game begun from " + c->address);
}

HostProtocol::MachineState* HostProtocol::rejoinable(std::uint8_t worms) {
    for (const auto& entry : game_.machines) {
        MachineState& m = machines_[entry.machine];
        if (entry.machine == 0 || m.entry.role != Role::kPlayer || m.dropped_ms < 0) continue;
        if (m.entry.worms == worms && now() - m.dropped_ms <= kRejoinLimitMs) return &m;
    }
    return nullptr;
}

int HostProtocol::free_machine_number() const {
    for (int number = 1; number < kMaxMachines; ++number) {
        bool used = false;
        for (const auto& entry : game_.machines) used = used || entry.machine == number;
        if (!used) return number;
    }
    return -1;
}

bool HostProtocol::state_wanted() const {
    for (const auto& c : connections_) {
        if (c->stage == Connection::Stage::kMember && c->awaiting_state) return true;
    }
    return false;
}

void HostProtocol::give_state(long frame, const std::vector<std::uint8_t>& state) {
    for (auto& owned : connections_) {
        Connection* c = owned.get();
        if (c->stage != Connection::Stage::kMember || !c->awaiting_state) continue;
        c->awaiting_state = false;
        if (state.empty() || state.size() > kMaxStateTransfer) {
            MachineState& m = machines_[static_cast<std::size_t>(c->machine)];
            if (m.entry.role == Role::kWatcher) m.left_from = confirmed_ + 1;
            refuse(c, RefuseReason::kStarted, 0);
            continue;
        }
        send_state(c, frame, state);
    }
    transport_->flush();
}

// The start as this machine has it now, from `frame` on, then the state in pieces. A player
// that comes back has its keys count again from the first frame it can send them for.
void HostProtocol::send_state(Connection* c, long frame, const std::vector<std::uint8_t>& state) {
    MachineState& m = machines_[static_cast<std::size_t>(c->machine)];
    if (m.entry.role == Role::kPlayer) {
        // A second's lead, so that the game goes on while the state travels.
        m.back_from = std::max(frame + game_.input_delay + kRejoinLeadFrames, confirmed_ + 1);
        Message rejoined;
        rejoined.type = MessageType::kRejoined;
        rejoined.machine = m.entry.machine;
        rejoined.frame = static_cast<std::uint32_t>(m.back_from);
        send_to_members(rejoined, Channel::kReliable);
        notices_.push_back(describe_machine(m.entry) + " came back; its keys count from frame " +
                           std::to_string(m.back_from));
    } else {
        notices_.push_back(describe_machine(m.entry) + " watches from frame " +
                           std::to_string(frame));
    }
    Message start_message;
    start_message.type = MessageType::kStart;
    start_message.mode = static_cast<std::uint8_t>(game_.mode);
    start_message.players = static_cast<std::uint8_t>(game_.players);
    start_message.end_frame = end_frame_ < 0 ? kNoFrame : static_cast<std::uint32_t>(end_frame_);
    start_message.input_delay = static_cast<std::uint8_t>(game_.input_delay);
    start_message.you = m.entry.machine;
    start_message.first_frame = static_cast<std::uint32_t>(frame);
    fill_table(game_.machines, &start_message);
    send(c->peer, start_message, Channel::kReliable);
    Message piece;
    piece.type = MessageType::kState;
    piece.state_size = static_cast<std::uint32_t>(state.size());
    for (std::size_t at = 0; at < state.size(); at += kStatePieceBytes) {
        piece.offset = static_cast<std::uint32_t>(at);
        piece.piece_size =
            static_cast<std::uint16_t>(std::min<std::size_t>(kStatePieceBytes, state.size() - at));
        std::memcpy(piece.piece, state.data() + at, piece.piece_size);
        send(c->peer, piece, Channel::kReliable);
    }
    c->last_sent_ms = now();
}

int HostProtocol::joiners() const {
    return static_cast<int>(members().size());
}

bool HostProtocol::joiners_measured() const {
    for (const Connection* c : members()) {
        if (c->round_trip_count < kRoundTripsToStart) return false;
    }
    return true;
}

double HostProtocol::worst_round_trip(const Connection* c) const {
    const int count = std::min(c->round_trip_count, kRoundTrips);
    double worst = 0;
    for (int i = 0; i < count; ++i) worst = std::max(worst, c->round_trips[i]);
    return worst;
}

double HostProtocol::round_trip_ms() const {
    double worst = 0;
    for (const Connection* c : members()) worst = std::max(worst, worst_round_trip(c));
    return worst;
}

// A round trip counts only for an answer to a ping this host sent that connection and has
// not had answered yet; a longer one than kRoundTripCeilingMs counts as that, so that no
// joiner can make every machine play with a long input delay.
void HostProtocol::pong(Connection* c, std::uint32_t id) {
    for (int i = 0; i < kRoundTrips; ++i) {
        if (c->ping_sent_ms[i] <= 0 || c->ping_ids[i] != id) continue;
        const double trip = std::min(now() - c->ping_sent_ms[i], kRoundTripCeilingMs);
        c->ping_sent_ms[i] = 0;
        c->round_trips[c->round_trip_count % kRoundTrips] = trip;
        ++c->round_trip_count;
        return;
    }
    ++drops_.forged;
}

GameStart HostProtocol::start() {
    const auto list = members();
    GameStart& game = game_;
    game.mode = settings_.mode;
    game.players = settings_.players;
    game.end_frame = settings_.end_frame;
    const double worst = round_trip_ms();
    const int chosen =
        settings_.rollback ? rollback_input_delay_for(worst) : input_delay_for(worst);
    game.input_delay = settings_.input_delay >= 0 ? settings_.input_delay : chosen;
    game.you = 0;
    game.machines = lobby();
    end_frame_ = game.end_frame;
    machines_.assign(kMaxMachines, MachineState());
    machines_[0].entry = game.machines[0];
    for (std::size_t i = 0; i < list.size(); ++i) {
        Connection* c = list[i];
        c->machine = static_cast<int>(i + 1);
        MachineState& m = machines_[i + 1];
        m.entry = game.machines[i + 1];
        m.connection = c;
    }
    prefill_records();
    for (long frame = 0; frame < game.input_delay; ++frame) {
        all_records_.push_back(records_[frame % kRing].record);
    }
    confirmed_ = game.input_delay - 1;
    if (end_frame_ >= 0) confirmed_ = std::min(confirmed_, end_frame_);
    confirmed_ms_ = now();
    started_ = true;
    Message start_message;
    start_message.type = MessageType::kStart;
    start_message.mode = static_cast<std::uint8_t>(game.mode);
    start_message.players = static_cast<std::uint8_t>(game.players);
    start_message.end_frame =
        game.end_frame < 0 ? kNoFrame : static_cast<std::uint32_t>(game.end_frame);
    start_message.input_delay = static_cast<std::uint8_t>(game.input_delay);
    fill_table(game.machines, &start_message);
    for (Connection* c : list) {
        start_message.you = static_cast<std::uint8_t>(c->machine);
        send(c->peer, start_message, Channel::kReliable);
    }
    transport_->flush();
    return game;
}

// ---- the game ----

HostProtocol::MachineState* HostProtocol::machine_of(const Connection* c) {
    if (c->machine < 0) return nullptr;
    return &machines_[static_cast<std::size_t>(c->machine)];
}

bool HostProtocol::waits_on(const MachineState& m, long frame) const {
    if (m.entry.role == Role::kWatcher) return false;
    if (m.back_from >= 0 && frame >= m.back_from) return true;
    return m.left_from < 0 || frame < m.left_from;
}

// Sends the frames first to last, newest first, each message filled up with the frames
// before it: every frame goes out at least once and the recent ones again with each new
// frame, so that a lost datagram costs nothing. A machine that lacks older ones asks.
void HostProtocol::broadcast_frames(long first, long last) {
    for (long to = last; to >= first;) {
        const long from = std::max<long>(game_.input_delay, to - kMaxFramesPerMessage + 1);
        Message frames;
        frames.type = MessageType::kFrames;
        frames.frame = static_cast<std::uint32_t>(from);
        frames.frame_count = static_cast<std::uint8_t>(to - from + 1);
        for (int i = 0; i < frames.frame_count; ++i) {
            frames.records[i] = records_[(from + i) % kRing].record;
        }
        send_to_members(frames, Channel::kQuick);
        to = from - 1;
    }
    transport_->flush();
}

// Merges every frame whose keys are all there, in order, and sends them out.
void HostProtocol::confirm_frames() {
    const long first = confirmed_ + 1;
    for (;;) {
        const long frame = confirmed_ + 1;
        if (end_frame_ >= 0 && frame > end_frame_) break;
        if (frame - played_ >= kRing) break;
        if (missing_mask(frame) != 0) break;
        RecordSlot& slot = records_[frame % kRing];
        slot.frame = frame;
        slot.record = FrameRecord();
        slot.record.end = frame == end_frame_;
        for (const auto& entry : game_.machines) {
            const MachineState& m = machines_[entry.machine];
            if (!waits_on(m, frame)) continue;
            const FrameInput& keys = m.inputs[frame % kRing].input;
            if (keys.count == 0) continue;
            FrameEntry& merged = slot.record.entries[slot.record.count++];
            merged.machine = entry.machine;
            merged.input = keys;
        }
        slot.complete_ms = now();
        confirmed_ = frame;
        confirmed_ms_ = slot.complete_ms;
        all_records_.resize(static_cast<std::size_t>(frame) + 1);
        all_records_[static_cast<std::size_t>(frame)] = slot.record;
    }
    if (confirmed_ >= first) broadcast_frames(first, confirmed_);
}

std::uint16_t HostProtocol::missing_mask(long frame) const {
    std::uint16_t mask = 0;
    if (!started_) return mask;
    for (const auto& entry : game_.machines) {
        const MachineState& m = machines_[entry.machine];
        if (waits_on(m, frame) && m.inputs[frame % kRing].frame != frame) {
            mask |= static_cast<std::uint16_t>(1u << entry.machine);
        }
    }
    return mask;
}

// A machine's keys: each must belong to its worms. A machine that sends another's keys is
// dropped, since its game cannot be the one the others play; waiting for it would stop
// the game for good.
void HostProtocol::input(Connection* c, const Message& keys) {
    MachineState* m = machine_of(c);
    const bool playing = m != nullptr && (m->left_from < 0 || m->back_from >= 0);
    if (!playing || m->entry.role == Role::kWatcher) {
        ++drops_.out_of_order;
        return;
    }
    for (int i = 0; i < keys.frame_count; ++i) {
        if (!keys_belong_to(keys.inputs[i], m->entry.worms)) {
            ++drops_.malformed;
            return drop_machine(m, LeftReason::kBadKeys);
        }
    }
    const long first = keys.frame;
    if (first < game_.input_delay || first + keys.frame_count - 1 >= confirmed_ + kRing) {
        ++drops_.out_of_order;
        return;
    }
    for (int i = 0; i < keys.frame_count; ++i) {
        const long frame = first + i;
        if (end_frame_ >= 0 && frame > end_frame_) break;
        if (!waits_on(*m, frame)) continue;  // before it came back
        InputSlot& slot = m->inputs[frame % kRing];
        if (slot.frame == frame) {
            if (!same_input(slot.input, keys.inputs[i])) ++drops_.replayed;
            continue;
        }
        if (frame <= confirmed_) continue;  // merged long ago; its slot has moved on
        slot.frame = frame;
        slot.input = keys.inputs[i];
    }
    confirm_frames();
}

// Only the players' digests can stop the game: they are the game. A watcher that saw
// another state is told so and dropped, and the players play on.
void HostProtocol::compare_digests(long frame) {
    const DigestSlot& own = machines_[0].digests[frame % kRing];
    if (own.frame != frame) return;
    std::uint16_t differing = 0;
    for (const auto& entry : game_.machines) {
        if (entry.machine == 0) continue;
        MachineState& other = machines_[entry.machine];
        const DigestSlot& theirs = other.digests[frame % kRing];
        if (theirs.frame != frame || theirs.digest == own.digest) continue;
        if (other.entry.role == Role::kWatcher) {
            tell_watcher_it_differs(&other, frame);
        } else {
            differing |= static_cast<std::uint16_t>(1u << entry.machine);
        }
    }
    if (differing != 0) declare_mismatch(frame, differing);
}

void HostProtocol::tell_watcher_it_differs(MachineState* m, long frame) {
    if (m->left_from >= 0 || m->connection == nullptr) return;
    Message mismatch;
    mismatch.type = MessageType::kMismatch;
    mismatch.frame = static_cast<std::uint32_t>(frame);
    mismatch.machine_mask = static_cast<std::uint16_t>(1u << m->entry.machine);
    send(m->connection->peer, mismatch, Channel::kReliable);
    drop_machine(m, LeftReason::kDiffered);
}

void HostProtocol::declare_mismatch(long frame, std::uint16_t differing) {
    if (end_ != GameEnd::kNone) return;
    end_game(GameEnd::kMismatch, mismatch_text(frame, differing));
    mismatch_frame_ = frame;
    Message mismatch;
    mismatch.type = MessageType::kMismatch;
    mismatch.frame = static_cast<std::uint32_t>(frame);
    mismatch.machine_mask = differing;
    send_to_members(mismatch, Channel::kReliable);
    transport_->flush();
}

void HostProtocol::digests(Connection* c, const Message& digests) {
    MachineState* m = machine_of(c);
    if (m == nullptr || m->left_from >= 0) {
        ++drops_.out_of_order;
        return;
    }
    const long first = digests.frame;
    const long last = first + digests.frame_count - 1;
    // A machine sends its digest of a frame before it has that frame's keys.
    if (last > confirmed_ + 1 || first <= confirmed_ - kRing) {
        ++drops_.out_of_order;
        return;
    }
    for (int i = 0; i < digests.frame_count && m->left_from < 0; ++i) {
        const long frame = first + i;
        if (m->digests[frame % kRing].frame == frame) continue;  // a copy
        m->digests[frame % kRing] = {frame, digests.digests[i]};
        m->last_digest = std::max(m->last_digest, frame);
        compare_digests(frame);
    }
}

// The first frame from which a machine's keys are missing.
long HostProtocol::first_missing(const MachineState& m) const {
    long frame = confirmed_ + 1;
    while (frame < confirmed_ + kRing && m.inputs[frame % kRing].frame == frame) ++frame;
    return frame;
}

void HostProtocol::drop_machine(MachineState* m, LeftReason reason) {
    if (m->left_from >= 0 && m->back_from < 0) return;
    m->left_from = m->entry.role == Role::kWatcher ? confirmed_ + 1 : first_missing(*m);
    if (m->back_from >= 0) m->left_from = std::max(m->left_from, m->back_from);
    m->back_from = -1;
    if (end_frame_ >= 0) m->left_from = std::min(m->left_from, end_frame_ + 1);
    // A player whose machine failed may come back to its worms; one that chose to go, sent
    // another's keys or saw another game may not.
    const bool may_come_back =
        m->entry.role == Role::kPlayer &&
        (reason == LeftReason::kSilent || reason == LeftReason::kDisconnected ||
         reason == LeftReason::kNoKeys);
    m->dropped_ms = may_come_back ? now() : -1;
    Message left_message;
    left_message.type = MessageType::kLeft;
    left_message.machine = m->entry.machine;
    left_message.frame = static_cast<std::uint32_t>(m->left_from);
    left_message.left_reason = reason;
    // The machine dropped hears why too, unless it asked to go.
    send_to_members(left_message, Channel::kReliable);
    if (m->connection != nullptr && m->connection->stage != Connection::Stage::kGone) {
        transport_->disconnect(m->connection->peer, kByeDropped);
        m->connection->stage = Connection::Stage::kGone;
    }
    notices_.push_back(left_text(m->entry, m->left_from, reason));
    confirm_frames();
    transport_->flush();
}

// Whether the last frame has been merged: machines that go now just say goodbye.
bool HostProtocol::game_over() const {
    return end_frame_ >= 0 && confirmed_ >= end_frame_;
}

void HostProtocol::lost(Connection* c, LeftReason reason) {
    if (started_ && game_over()) {
        c->stage = Connection::Stage::kGone;
        return;
    }
    if (started_) {
        MachineState* m = machine_of(c);
        if (m != nullptr) drop_machine(m, reason);
    } else if (c->stage == Connection::Stage::kMember) {
        c->stage = Connection::Stage::kGone;
        notices_.push_back("a machine at " + c->address + " left the lobby");
        broadcast_lobby();
    }
    c->stage = Connection::Stage::kGone;
}

void HostProtocol::receive(Connection* c, const Message& m) {
    const bool member = c->stage == Connection::Stage::kMember;
    switch (m.type) {
        case MessageType::kHello:
            return hello(c, m);
        case MessageType::kInput:
            if (member && started_) return input(c, m);
            break;
        case MessageType::kDigests:
            if (member && started_) return digests(c, m);
            break;
        case MessageType::kLeave:
            if (member && started_) {
                MachineState* machine = machine_of(c);
                if (machine != nullptr) drop_machine(machine, LeftReason::kLeft);
                return;
            }
            if (member) return lost(c, LeftReason::kLeft);
            break;
        case MessageType::kWaiting:
            if (member && started_) resend_frames(c, m.frame);
            if (member) return;
            break;
        case MessageType::kPong:
            if (member) return pong(c, m.stamp);
            break;
        default:
            break;
    }
    ++drops_.out_of_order;
}

// Up to kResendMessages messages' worth of merged frames from `frame` on to a joiner that
// said it waits for them: a machine far behind (one that joined the game begun) catches up
// at several hundred frames a second.
void HostProtocol::resend_frames(Connection* c, long frame) {
    long first = std::max<long>(frame, game_.input_delay);
    for (int sent = 0; sent < kResendMessages && first <= confirmed_; ++sent) {
        const long last = std::min<long>(confirmed_, first + kMaxFramesPerMessage - 1);
        if (static_cast<std::size_t>(last) >= all_records_.size()) return;
        Message quick;
        quick.type = MessageType::kFrames;
        quick.frame = static_cast<std::uint32_t>(first);
        quick.frame_count = static_cast<std::uint8_t>(last - first + 1);
        for (int i = 0; i < quick.frame_count; ++i) {
            quick.records[i] = all_records_[static_cast<std::size_t>(first + i)];
        }
        send(c->peer, quick, Channel::kQuick);
        first = last + 1;
    }
    c->last_sent_ms = now();
}

HostProtocol::Connection* HostProtocol::connection_of(PeerId peer) {
    for (auto& c : connections_) {
        if (c->peer == peer && c->stage != Connection::Stage::kGone) return c.get();
    }
    return nullptr;
}

void HostProtocol::on_event(const TransportEvent& event) {
    switch (event.type) {
        case TransportEvent::Type::kConnect:
            return on_connect(event.peer);
        case TransportEvent::Type::kReceive: {
            Connection* c = connection_of(event.peer);
            if (c == nullptr) return;
            c->last_heard_ms = now();
            Message message;
            if (decode(event, &message)) receive(c, message);
            return;
        }
        case TransportEvent::Type::kDisconnect: {
            Connection* c = connection_of(event.peer);
            if (c != nullptr) lost(c, LeftReason::kDisconnected);
            for (auto& owned : connections_) {
                if (owned->peer == event.peer) owned->closing = false;
            }
            return;
        }
    }
}

// ---- timers ----

// Tells a machine whose keys the merging has waited for since kResendMs which frame lacks
// them; the joiner answers with its keys from that frame on.
void HostProtocol::ask_for_inputs(Connection* c, double now_ms) {
    // Whether or not this machine's game waits (rollback plays on), the merging does.
    const bool stalled =
        started_ && end_ == GameEnd::kNone && !game_over() && now_ms - confirmed_ms_ >= kResendMs;
    if (!stalled || now_ms - c->last_request_ms < kResendMs) return;
    const long frame = confirmed_ + 1;
    const std::uint16_t missing = missing_mask(frame);
    if (c->machine < 0 || (missing >> c->machine & 1) == 0) return;
    Message waiting;
    waiting.type = MessageType::kWaiting;
    waiting.frame = static_cast<std::uint32_t>(frame);
    waiting.machine_mask = missing;
    send(c->peer, waiting, Channel::kQuick);
    c->last_sent_ms = c->last_request_ms = now_ms;
}

// A player that stays connected but whose keys the game has waited for since
// kNoKeysLimitMs is dropped, as one that fell silent would be: the game goes on without it.
// A machine's first kFirstKeysFrames frames of keys (since the start, or since it came back)
// are waited for kFirstKeysLimitMs: it may still be opening its window, its sound and its
// files, around the title screen's wait. The host's own keys
// must be there: if they are not, the host itself is what waits.
void HostProtocol::drop_players_without_keys(double now_ms) {
    if (!started_ || game_over() || end_ != GameEnd::kNone) return;
    const double waited_ms = now_ms - confirmed_ms_;
    if (waited_ms < kNoKeysLimitMs) return;
    const std::uint16_t missing = missing_mask(confirmed_ + 1);
    if (missing == 0 || (missing & 1) != 0) return;
    for (const auto& entry : game_.machines) {
        MachineState& m = machines_[entry.machine];
        if ((missing >> entry.machine & 1) == 0 || m.connection == nullptr) continue;
        // One that has fallen silent is dropped for that, in its time.
        if (now_ms - m.connection->last_heard_ms > kKeepAliveMs * 5) continue;
        const long first_keyed = m.back_from >= 0 ? m.back_from : game_.input_delay;
        if (confirmed_ < first_keyed + kFirstKeysFrames && waited_ms < kFirstKeysLimitMs) continue;
        drop_machine(&m, LeftReason::kNoKeys);
    }
}

void HostProtocol::serve_connection(Connection* c, double now_ms) {
    // A stranger that has not said a good hello in kPendingLimitMs goes too, however much
    // else it sends.
    const bool stranger =
        c->stage == Connection::Stage::kChallenged && now_ms - c->connected_ms > kPendingLimitMs;
    if (now_ms - c->last_heard_ms > kSilenceLimitMs || stranger) {
        if (stranger) ++drops_.pending;
        if (c->stage == Connection::Stage::kMember) lost(c, LeftReason::kSilent);
        transport_->drop(c->peer);
        c->stage = Connection::Stage::kGone;
        return;
    }
    if (c->stage != Connection::Stage::kMember) return;
    ask_for_inputs(c, now_ms);
    const double interval = started_ ? kGamePingMs : kLobbyPingMs;
    if (now_ms - c->last_ping_ms >= interval) {
        Message ping;
        ping.type = MessageType::kPing;
        ping.stamp = random_number();
        const int slot = c->next_ping++ % kRoundTrips;
        c->ping_ids[slot] = ping.stamp;
        c->ping_sent_ms[slot] = now_ms;
        send(c->peer, ping, Channel::kQuick);
        c->last_ping_ms = c->last_sent_ms = now_ms;
    }
    if (now_ms - c->last_sent_ms >= kKeepAliveMs) {
        Message waiting;
        waiting.type = MessageType::kWaiting;
        waiting.frame = static_cast<std::uint32_t>(std::max<long>(0, played_));
        if (started_ && waiting_frame_ >= 0) {
            waiting.frame = static_cast<std::uint32_t>(waiting_frame_);
            waiting.machine_mask = missing_mask(waiting_frame_);
        }
        send(c->peer, waiting, Channel::kQuick);
        c->last_sent_ms = now_ms;
    }
}

void HostProtocol::on_timer() {
    const double now_ms = now();
    drop_players_without_keys(now_ms);
    for (auto& owned : connections_) {
        if (owned->stage != Connection::Stage::kGone) serve_connection(owned.get(), now_ms);
    }
    // Connections that are gone are forgotten, unless a machine of the game keeps them.
    connections_.erase(std::remove_if(connections_.begin(), connections_.end(),
                                      [this](const std::unique_ptr<Connection>& c) {
                                          if (c->stage != Connection::Stage::kGone) return false;
                                          if (c->closing) return false;
                                          for (const auto& m : machines_) {
                                              if (m.connection == c.get()) return false;
                                          }
                                          return true;
                                      }),
                       connections_.end());
    transport_->flush();
}

// ---- the game's calls ----

void HostProtocol::send_input(long frame, const FrameInput& keys) {
    if (!started_ || frame < 0) return;
    InputSlot& slot = machines_[0].inputs[frame % kRing];
    slot.frame = frame;
    slot.input = keys;
    confirm_frames();
}

void HostProtocol::end_at(long frame) {
    if (!started_) return;
    if (end_frame_ < 0 || frame < end_frame_) end_frame_ = std::max(frame, confirmed_ + 1);
    game_.end_frame = end_frame_;
    confirm_frames();
}

void HostProtocol::send_digest(long frame, std::uint64_t digest) {
    if (!started_ || frame < 0) return;
    machines_[0].digests[frame % kRing] = {frame, digest};
    compare_digests(frame);
}

std::string HostProtocol::waiting_for(long frame) const {
    return names(missing_mask(frame));
}

bool HostProtocol::joiners_caught_up() const {
    if (!started_ || end_ != GameEnd::kNone) return true;
    // Every machine still connected, a watcher that joined late or a player that came back
    // included.
    for (const MachineState& m : machines_) {
        if (m.entry.machine == 0 || (m.left_from >= 0 && m.back_from < 0)) continue;
        if (m.connection == nullptr || m.connection->stage == Connection::Stage::kGone) continue;
        if (m.last_digest < played_) return false;
    }
    return true;
}

void HostProtocol::say_goodbye() {
    for (auto& c : connections_) {
        if (c->stage != Connection::Stage::kGone) {
            transport_->disconnect(c->peer, kByeGameOver);
            c->stage = Connection::Stage::kGone;
            c->closing = true;
        }
    }
    transport_->flush();
}

bool HostProtocol::all_gone() const {
    for (const auto& c : connections_) {
        if (c->closing) return false;
    }
    return true;
}

}  // namespace netplay
