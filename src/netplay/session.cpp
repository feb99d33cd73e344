// The netplay session (see session.h). Everything below runs under the state's one mutex:
// the session's thread waits on the socket without it, then serves ENet with it held, and
// the game's thread takes it for each call, so ENet is only ever used by one at a time.
#include "netplay/session.h"

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "netplay/lockstep.h"
#include "netplay/rollback.h"

namespace netplay {
namespace {

constexpr int kChannels = 2;
constexpr enet_uint8 kReliable = 0;  // everything, in order, certain to arrive
constexpr enet_uint8 kQuick = 1;     // recent frames again, unreliably: a lost packet costs
                                     // one frame instead of a retransmission
constexpr long kRing = 256;          // frames kept in flight; above twice the largest delay
constexpr int kSparePeers = 8;       // connections beyond the machines, for refusals
constexpr double kLobbyPingMs = 50;
constexpr double kGamePingMs = 500;
constexpr int kRoundTrips = 8;  // the last round trips kept per joiner
constexpr int kRoundTripsToStart = 4;
constexpr double kMeasureLimitMs = 3000;  // the start waits this long at most for them
constexpr double kKeepAliveMs = 200;
// A machine whose game waits this long for a frame asks for what it lacks, and asks again as
// often while it still lacks it: a gap that the copies of recent frames missed then costs a
// round trip or two instead of ENet's retransmissions, whose timeout doubles with each loss.
constexpr double kResendMs = 15;
// ENet's own timeout lies past the session's silence limit, so that the session, which says
// who fell silent, is the one that notices.
constexpr enet_uint32 kEnetTimeoutMs = 10000;
constexpr double kGoodbyeMs = 1000;
constexpr int kPacingSamples = 32;
constexpr double kPacingMarginMs = 1.5 * kFrameMs;  // keys should be there this early
constexpr double kPacingStepMs = 1;
constexpr std::size_t kMaxWaitingData = 64 * 1024;

// Why a connection was closed, in ENet's disconnect data.
constexpr enet_uint32 kByeGameOver = 1;
constexpr enet_uint32 kByeDropped = 2;
constexpr enet_uint32 kByeRefused = 3;
constexpr enet_uint32 kByeLeaving = 4;

std::once_flag g_enet_started;

bool start_enet() {
    static bool started = false;
    std::call_once(g_enet_started, [] {
        started = enet_initialize() == 0;
        if (started) std::atexit(enet_deinitialize);
    });
    return started;
}

double now_ms() {
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

bool same_input(const FrameInput& a, const FrameInput& b) {
    return a.count == b.count && std::memcmp(a.keys, b.keys, a.count) == 0;
}

bool same_record(const FrameRecord& a, const FrameRecord& b) {
    if (a.end != b.end || a.count != b.count) return false;
    for (int i = 0; i < a.count; ++i) {
        if (a.entries[i].machine != b.entries[i].machine) return false;
        if (!same_input(a.entries[i].input, b.entries[i].input)) return false;
    }
    return true;
}

std::string refusal_text(RefuseReason reason, std::uint8_t detail) {
    switch (reason) {
        case RefuseReason::kVersion:
            return "the host speaks another protocol version";
        case RefuseReason::kDataFiles:
            return "the data files (fontcmca.dat, default.pal, creator.pal, creator) differ "
                   "from the host's";
        case RefuseReason::kPassword:
            return "wrong password";
        case RefuseReason::kStarted:
            return "the game has already begun";
        case RefuseReason::kFull:
            return "the game is full";
        case RefuseReason::kWormTaken:
            return "worm " + std::to_string(detail + 1) + " is taken";
        case RefuseReason::kWormNotInPlay:
            return "worm " + std::to_string(detail + 1) + " is not in play";
        case RefuseReason::kNoFreeWorm:
            return "not enough free worms";
    }
    return "refused";
}

std::string peer_address(const ENetPeer* peer) {
    char text[64] = "?";
    enet_address_get_host_ip(&peer->address, text, sizeof text);
    return std::string(text) + ":" + std::to_string(peer->address.port);
}

}  // namespace

std::string describe_machine(const MachineEntry& entry) {
    std::string text = "machine " + std::to_string(entry.machine + 1) + " (";
    if (entry.role == Role::kHost) text += "the host, ";
    if (entry.role == Role::kWatcher) return text + "watching)";
    return text + worm_names(entry.worms) + ")";
}

struct InputSlot {
    long frame = -1;
    FrameInput input;
};

struct DigestSlot {
    long frame = -1;
    std::uint64_t digest = 0;
};

struct RecordSlot {
    long frame = -1;
    FrameRecord record;
    double complete_ms = 0;
};

// One ENet connection: on the host, each joiner (or stranger); on a joiner, the host.
struct Connection {
    enum class Stage { kChallenged, kMember, kGone };
    ENetPeer* peer = nullptr;
    Stage stage = Stage::kChallenged;
    std::uint8_t nonce[kNonceBytes] = {};
    long join_order = 0;
    double connected_ms = 0;
    double last_heard_ms = 0;
    double last_sent_ms = 0;
    double last_ping_ms = 0;
    double last_request_ms = 0;
    double round_trips[kRoundTrips] = {};
    int round_trip_count = 0;
    MachineEntry entry;  // worms and role once a member
    int machine = -1;    // its number in the game, once started
};

// A machine of the game as the host keeps it.
struct MachineState {
    MachineEntry entry;
    Connection* connection = nullptr;
    long left_from = -1;  // the first frame without its keys, once it left
    long reliable_next = 0;
    long last_digest = -1;
    InputSlot inputs[kRing];
    DigestSlot digests[kRing];
};

struct Session::State {
    bool is_host = false;
    HostSettings host_settings;
    JoinSettings join_settings;
    ENetHost* enet = nullptr;
    std::thread thread;
    mutable std::mutex mutex;
    std::condition_variable changed;
    bool stop = false;

    // The host's connections, and the machines once the game started.
    std::vector<std::unique_ptr<Connection>> connections;
    long next_join_order = 0;
    std::vector<MachineState> machines;
    long confirmed = -1;  // the last frame merged
    long end_frame = -1;

    // A joiner's connection to the host and what it learned.
    Connection link;
    enum class JoinStage {
        kConnecting,
        kHelloSent,
        kMember,
        kFailed
    } join_stage = JoinStage::kConnecting;
    std::string join_error;
    std::vector<MachineEntry> lobby_table;
    bool host_gone = false;
    enet_uint32 host_bye = 0;
    long host_waiting_frame = -1;
    std::uint16_t host_waiting_mask = 0;
    InputSlot own_inputs[kRing];
    long reliable_next_record = 0;
    bool leaving = false;

    // Both.
    bool started = false;
    bool finished = false;
    GameStart game;
    RecordSlot records[kRing];
    long played = 0;
    KeyHistory history;
    DropCounts drops;
    WaitCounts waits;
    double margins[kPacingSamples] = {};
    int margin_count = 0;
    long waiting_frame = -1;
    double wait_started_ms = 0;
    GameEnd end = GameEnd::kNone;
    std::string end_message;
    long mismatch_frame = -1;
    std::vector<std::string> notices;

    // ---- sending ----

    void send(Connection* to, const Message& message, enet_uint8 channel) {
        if (to == nullptr || to->peer == nullptr || to->stage == Connection::Stage::kGone) return;
        std::uint8_t bytes[kMaxMessageBytes];
        const std::size_t size = encode_message(message, bytes);
        ENetPacket* packet =
            enet_packet_create(bytes, size, channel == kReliable ? ENET_PACKET_FLAG_RELIABLE : 0);
        if (packet == nullptr) return;
        if (enet_peer_send(to->peer, channel, packet) != 0) enet_packet_destroy(packet);
        to->last_sent_ms = now_ms();
    }

    void send_to_members(const Message& message, enet_uint8 channel) {
        for (auto& c : connections) {
            if (c->stage == Connection::Stage::kMember) send(c.get(), message, channel);
        }
    }

    void flush() {
        if (enet != nullptr) enet_host_flush(enet);
    }

    // ---- the host's lobby ----

    std::vector<Connection*> members() const {
        std::vector<Connection*> list;
        for (const auto& c : connections) {
            if (c->stage == Connection::Stage::kMember) list.push_back(c.get());
        }
        std::sort(list.begin(), list.end(), [](const Connection* a, const Connection* b) {
            return a->join_order < b->join_order;
        });
        return list;
    }

    std::vector<MachineEntry> host_lobby() const {
        std::vector<MachineEntry> table;
        table.push_back({0, host_settings.worms, Role::kHost});
        std::uint8_t number = 1;
        for (const Connection* c : members()) {
            MachineEntry entry = c->entry;
            entry.machine = number++;
            table.push_back(entry);
        }
        return table;
    }

    static void fill_table(const std::vector<MachineEntry>& table, Message* message) {
        message->machine_count = static_cast<std::uint8_t>(table.size());
        for (std::size_t i = 0; i < table.size(); ++i) message->machines[i] = table[i];
    }

    void broadcast_lobby() {
        Message lobby;
        lobby.type = MessageType::kLobby;
        fill_table(host_lobby(), &lobby);
        send_to_members(lobby, kReliable);
    }

    void refuse(Connection* c, RefuseReason reason, std::uint8_t detail) {
        Message refusal;
        refusal.type = MessageType::kRefuse;
        refusal.reason = reason;
        refusal.detail = detail;
        send(c, refusal, kReliable);
        notices.push_back("refused a machine at " + peer_address(c->peer) + ": " +
                          refusal_text(reason, detail));
        enet_peer_disconnect_later(c->peer, kByeRefused);
        c->stage = Connection::Stage::kGone;
    }

    std::uint8_t taken_worms() const {
        std::uint8_t taken = host_settings.worms;
        for (const Connection* c : members()) taken |= c->entry.worms;
        return taken;
    }

    void host_hello(Connection* c, const Message& hello) {
        if (c->stage != Connection::Stage::kChallenged) {
            ++drops.replayed;
            return;
        }
        if (hello.version != kProtocolVersion) return refuse(c, RefuseReason::kVersion, 0);
        if (host_settings.password.set &&
            !proof_matches(host_settings.password, c->nonce, hello.proof)) {
            return refuse(c, RefuseReason::kPassword, 0);
        }
        if (started) return refuse(c, RefuseReason::kStarted, 0);
        if (hello.data_digest != host_settings.data_digest) {
            return refuse(c, RefuseReason::kDataFiles, 0);
        }
        if (members().size() + 1 >= static_cast<std::size_t>(kMaxMachines)) {
            return refuse(c, RefuseReason::kFull, 0);
        }
        std::uint8_t worms = 0;
        if (hello.role == Role::kPlayer) {
            RefuseReason reason = RefuseReason::kNoFreeWorm;
            std::uint8_t worm = 0;
            if (!assign_worms(taken_worms(), host_settings.players, hello.worms,
                              hello.local_players, &worms, &reason, &worm)) {
                return refuse(c, reason, worm);
            }
        }
        c->stage = Connection::Stage::kMember;
        c->entry.worms = worms;
        c->entry.role = worms == 0 ? Role::kWatcher : Role::kPlayer;
        c->join_order = next_join_order++;
        const auto table = host_lobby();
        Message welcome;
        welcome.type = MessageType::kWelcome;
        welcome.worms = worms;
        welcome.machine = table.back().machine;  // the newest member comes last
        send(c, welcome, kReliable);
        broadcast_lobby();
        notices.push_back(describe_machine(table.back()) + " joined from " + peer_address(c->peer));
    }

    // ---- the host's game ----

    MachineState* machine_of(const Connection* c) {
        if (c->machine < 0) return nullptr;
        return &machines[static_cast<std::size_t>(c->machine)];
    }

    bool waits_on(const MachineState& m, long frame) const {
        if (m.entry.role == Role::kWatcher) return false;
        return m.left_from < 0 || frame < m.left_from;
    }

    void broadcast_frames(long first, long last) {
        for (long from = first; from <= last; from += kMaxFramesPerMessage) {
            Message frames;
            frames.type = MessageType::kFrames;
            frames.frame = static_cast<std::uint32_t>(from);
            frames.frame_count =
                static_cast<std::uint8_t>(std::min<long>(kMaxFramesPerMessage, last - from + 1));
            for (int i = 0; i < frames.frame_count; ++i) {
                frames.records[i] = records[(from + i) % kRing].record;
            }
            send_to_members(frames, kReliable);
        }
        const long quick_first = std::max<long>(game.input_delay, last - kMaxFramesPerMessage + 1);
        if (quick_first <= last) {
            Message quick;
            quick.type = MessageType::kFrames;
            quick.frame = static_cast<std::uint32_t>(quick_first);
            quick.frame_count = static_cast<std::uint8_t>(last - quick_first + 1);
            for (int i = 0; i < quick.frame_count; ++i) {
                quick.records[i] = records[(quick_first + i) % kRing].record;
            }
            send_to_members(quick, kQuick);
        }
        flush();
    }

    // Merges every frame whose keys are all there, in order, and sends them out.
    void confirm_frames() {
        const long first = confirmed + 1;
        for (;;) {
            const long frame = confirmed + 1;
            if (end_frame >= 0 && frame > end_frame) break;
            if (frame - played >= kRing) break;
            bool complete = true;
            for (const auto& entry : game.machines) {
                const MachineState& m = machines[entry.machine];
                if (waits_on(m, frame) && m.inputs[frame % kRing].frame != frame) {
                    complete = false;
                    break;
                }
            }
            if (!complete) break;
            RecordSlot& slot = records[frame % kRing];
            slot.frame = frame;
            slot.record = FrameRecord();
            slot.record.end = frame == end_frame;
            for (const auto& entry : game.machines) {
                const MachineState& m = machines[entry.machine];
                if (!waits_on(m, frame)) continue;
                const FrameInput& input = m.inputs[frame % kRing].input;
                if (input.count == 0) continue;
                FrameEntry& merged = slot.record.entries[slot.record.count++];
                merged.machine = entry.machine;
                merged.input = input;
            }
            slot.complete_ms = now_ms();
            confirmed = frame;
        }
        if (confirmed >= first) {
            broadcast_frames(first, confirmed);
            changed.notify_all();
        }
    }

    void host_input(Connection* c, const Message& input, enet_uint8 channel) {
        MachineState* m = machine_of(c);
        if (m == nullptr || m->entry.role == Role::kWatcher || m->left_from >= 0) {
            ++drops.out_of_order;
            return;
        }
        const long first = input.frame;
        if (channel == kReliable && first != m->reliable_next) {
            if (first < m->reliable_next)
                ++drops.replayed;
            else
                ++drops.out_of_order;
            return;
        }
        for (int i = 0; i < input.frame_count; ++i) {
            if (!keys_belong_to(input.inputs[i], m->entry.worms)) {
                ++drops.malformed;
                return;
            }
        }
        if (first < game.input_delay || first + input.frame_count - 1 >= confirmed + kRing) {
            ++drops.out_of_order;
            return;
        }
        for (int i = 0; i < input.frame_count; ++i) {
            const long frame = first + i;
            if (end_frame >= 0 && frame > end_frame) break;
            InputSlot& slot = m->inputs[frame % kRing];
            if (slot.frame == frame) {
                if (!same_input(slot.input, input.inputs[i])) ++drops.replayed;
                continue;
            }
            if (frame <= confirmed) continue;  // merged long ago; its slot has moved on
            slot.frame = frame;
            slot.input = input.inputs[i];
        }
        if (channel == kReliable) m->reliable_next = first + input.frame_count;
        confirm_frames();
    }

    void compare_digests(long frame) {
        const DigestSlot& own = machines[0].digests[frame % kRing];
        if (own.frame != frame) return;
        std::uint16_t differing = 0;
        for (const auto& entry : game.machines) {
            if (entry.machine == 0) continue;
            const DigestSlot& other = machines[entry.machine].digests[frame % kRing];
            if (other.frame == frame && other.digest != own.digest) {
                differing |= static_cast<std::uint16_t>(1u << entry.machine);
            }
        }
        if (differing != 0) declare_mismatch(frame, differing);
    }

    void declare_mismatch(long frame, std::uint16_t differing) {
        if (end != GameEnd::kNone) return;
        end = GameEnd::kMismatch;
        mismatch_frame = frame;
        end_message = mismatch_text(frame, differing);
        Message mismatch;
        mismatch.type = MessageType::kMismatch;
        mismatch.frame = static_cast<std::uint32_t>(frame);
        mismatch.machine_mask = differing;
        send_to_members(mismatch, kReliable);
        flush();
        changed.notify_all();
    }

    std::string mismatch_text(long frame, std::uint16_t differing) const {
        std::string others;
        int count = 0;
        for (const auto& entry : game.machines) {
            if ((differing >> entry.machine & 1) == 0) continue;
            if (count++ > 0) others += ", ";
            others += std::to_string(entry.machine + 1);
        }
        return "the game's state differed in frame " + std::to_string(frame) +
               " between machine 1 (the host) and machine" + (count > 1 ? "s " : " ") + others;
    }

    void host_digests(Connection* c, const Message& digests) {
        MachineState* m = machine_of(c);
        if (m == nullptr) {
            ++drops.out_of_order;
            return;
        }
        const long first = digests.frame;
        const long last = first + digests.frame_count - 1;
        // A machine sends its digest of a frame before it has that frame's keys.
        if (last > confirmed + 1 || first <= confirmed - kRing) {
            ++drops.out_of_order;
            return;
        }
        for (int i = 0; i < digests.frame_count; ++i) {
            const long frame = first + i;
            m->digests[frame % kRing] = {frame, digests.digests[i]};
            m->last_digest = std::max(m->last_digest, frame);
            compare_digests(frame);
        }
        changed.notify_all();
    }

    // The first frame from which a machine's keys are missing.
    long first_missing(const MachineState& m) const {
        long frame = confirmed + 1;
        while (frame < confirmed + kRing && m.inputs[frame % kRing].frame == frame) ++frame;
        return frame;
    }

    void drop_machine(MachineState* m, LeftReason reason) {
        if (m->left_from >= 0) return;
        m->left_from = m->entry.role == Role::kWatcher ? confirmed + 1 : first_missing(*m);
        if (end_frame >= 0) m->left_from = std::min(m->left_from, end_frame + 1);
        Message left;
        left.type = MessageType::kLeft;
        left.machine = m->entry.machine;
        left.frame = static_cast<std::uint32_t>(m->left_from);
        left.left_reason = reason;
        if (m->connection != nullptr) {
            Connection* c = m->connection;
            if (c->stage != Connection::Stage::kGone) {
                enet_peer_disconnect_later(c->peer, kByeDropped);
                c->stage = Connection::Stage::kGone;
            }
        }
        send_to_members(left, kReliable);
        notices.push_back(left_text(m->entry, m->left_from, reason));
        confirm_frames();
        flush();
        changed.notify_all();
    }

    static std::string left_text(const MachineEntry& entry, long frame, LeftReason reason) {
        const std::string who = describe_machine(entry);
        const std::string when = " in frame " + std::to_string(frame);
        switch (reason) {
            case LeftReason::kLeft:
                return who + " left" + when;
            case LeftReason::kSilent:
                return who + " was silent for 5 s and is dropped" + when;
            case LeftReason::kDisconnected:
                return who + " lost its connection and is dropped" + when;
        }
        return who + " left";
    }

    // Whether the last frame has been merged: machines that go now just say goodbye.
    bool game_over() const { return end_frame >= 0 && confirmed >= end_frame; }

    void host_lost(Connection* c, LeftReason reason) {
        if (started && game_over()) {
            c->stage = Connection::Stage::kGone;
            return;
        }
        if (started) {
            MachineState* m = machine_of(c);
            if (m != nullptr) drop_machine(m, reason);
        } else if (c->stage == Connection::Stage::kMember) {
            c->stage = Connection::Stage::kGone;
            notices.push_back("a machine at " + peer_address(c->peer) + " left the lobby");
            broadcast_lobby();
        }
        c->stage = Connection::Stage::kGone;
    }

    void host_receive(Connection* c, const Message& m, enet_uint8 channel) {
        const bool member = c->stage == Connection::Stage::kMember;
        switch (m.type) {
            case MessageType::kHello:
                return host_hello(c, m);
            case MessageType::kInput:
                if (member && started) return host_input(c, m, channel);
                break;
            case MessageType::kDigests:
                if (member && started && channel == kReliable) return host_digests(c, m);
                break;
            case MessageType::kLeave:
                if (member && started) {
                    MachineState* machine = machine_of(c);
                    if (machine != nullptr) drop_machine(machine, LeftReason::kLeft);
                    return;
                }
                if (member) return host_lost(c, LeftReason::kLeft);
                break;
            case MessageType::kWaiting:
                if (member && started) resend_frames(c, m.frame);
                if (member) return;
                break;
            case MessageType::kPong:
                if (member) return note_round_trip(c, m.stamp);
                break;
            default:
                break;
        }
        ++drops.out_of_order;
    }

    // Up to a message's worth of merged frames from `frame` on, unreliably, to a joiner that
    // said it waits for them.
    void resend_frames(Connection* c, long frame) {
        const long first = std::max<long>(frame, game.input_delay);
        const long last = std::min<long>(confirmed, first + kMaxFramesPerMessage - 1);
        if (first > last || records[first % kRing].frame != first) return;
        Message quick;
        quick.type = MessageType::kFrames;
        quick.frame = static_cast<std::uint32_t>(first);
        quick.frame_count = static_cast<std::uint8_t>(last - first + 1);
        for (int i = 0; i < quick.frame_count; ++i) {
            quick.records[i] = records[(first + i) % kRing].record;
        }
        send(c, quick, kQuick);
    }

    // A joiner's keys from `frame` on, unreliably, when the host said it waits for them.
    void resend_inputs(long frame) {
        if (leaving || frame < game.input_delay) return;
        Message quick;
        quick.type = MessageType::kInput;
        quick.frame = static_cast<std::uint32_t>(frame);
        quick.frame_count = 0;
        while (quick.frame_count < kMaxFramesPerMessage) {
            const InputSlot& slot = own_inputs[(frame + quick.frame_count) % kRing];
            if (slot.frame != frame + quick.frame_count) break;
            quick.inputs[quick.frame_count++] = slot.input;
        }
        if (quick.frame_count > 0) send(&link, quick, kQuick);
    }

    // Whether the game's thread has waited for its next frame long enough to ask for it.
    bool long_wait(double now) const {
        return started && end == GameEnd::kNone && waiting_frame >= 0 &&
               now - wait_started_ms >= kResendMs;
    }

    void note_round_trip(Connection* c, std::uint32_t stamp) {
        const double sent = static_cast<double>(stamp);
        const double trip = std::fmod(now_ms(), 4294967296.0) - sent;
        if (trip < 0 || trip > 60000) return;
        c->round_trips[c->round_trip_count % kRoundTrips] = trip;
        ++c->round_trip_count;
        changed.notify_all();
    }

    double worst_round_trip(const Connection* c) const {
        const int count = std::min(c->round_trip_count, kRoundTrips);
        double worst = 0;
        for (int i = 0; i < count; ++i) worst = std::max(worst, c->round_trips[i]);
        return worst;
    }

    // ---- a joiner ----

    void join_fail(const std::string& message) {
        if (join_stage == JoinStage::kFailed) return;
        join_stage = JoinStage::kFailed;
        join_error = message;
        changed.notify_all();
    }

    void join_challenge(const Message& challenge) {
        if (join_stage != JoinStage::kConnecting) {
            ++drops.replayed;
            return;
        }
        if (challenge.version != kProtocolVersion) {
            join_fail("the host speaks protocol version " + std::to_string(challenge.version) +
                      ", this program version " + std::to_string(kProtocolVersion));
            return;
        }
        if (challenge.password_wanted && !join_settings.password.set) {
            join_fail("the host wants a password: give it with --password-file FILE");
            return;
        }
        Message hello;
        hello.type = MessageType::kHello;
        hello.data_digest = join_settings.data_digest;
        hello.role = join_settings.role;
        if (hello.role == Role::kPlayer) {
            hello.worms = join_settings.worms;
            hello.local_players = static_cast<std::uint8_t>(join_settings.local_players);
        }
        if (join_settings.password.set) prove(join_settings.password, challenge.nonce, hello.proof);
        send(&link, hello, kReliable);
        flush();
        join_stage = JoinStage::kHelloSent;
    }

    bool valid_table(const Message& m) const {
        for (int i = 0; i < m.machine_count; ++i) {
            if (m.machines[i].machine >= kMaxMachines) return false;
        }
        return true;
    }

    void join_start(const Message& start) {
        if (started) {
            ++drops.replayed;
            return;
        }
        game.mode = start.mode;
        game.players = start.players;
        game.end_frame = start.end_frame == kNoFrame ? -1 : static_cast<long>(start.end_frame);
        game.input_delay = start.input_delay;
        game.you = start.you;
        game.machines.assign(start.machines, start.machines + start.machine_count);
        end_frame = game.end_frame;
        prefill_records();
        reliable_next_record = game.input_delay;
        started = true;
        changed.notify_all();
    }

    // Frames before the first keys can arrive are empty on every machine.
    void prefill_records() {
        for (long frame = 0; frame < game.input_delay; ++frame) {
            RecordSlot& slot = records[frame % kRing];
            slot.frame = frame;
            slot.record = FrameRecord();
            slot.record.end = frame == end_frame;
            slot.complete_ms = now_ms();
            if (slot.record.end) break;
        }
    }

    const MachineEntry* game_machine(std::uint8_t number) const {
        for (const auto& entry : game.machines) {
            if (entry.machine == number) return &entry;
        }
        return nullptr;
    }

    bool record_believable(const FrameRecord& record) const {
        for (int i = 0; i < record.count; ++i) {
            const MachineEntry* entry = game_machine(record.entries[i].machine);
            if (entry == nullptr || !keys_belong_to(record.entries[i].input, entry->worms)) {
                return false;
            }
        }
        return true;
    }

    void join_frames(const Message& frames, enet_uint8 channel) {
        const long first = frames.frame;
        if (channel == kReliable && first != reliable_next_record) {
            if (first < reliable_next_record)
                ++drops.replayed;
            else
                ++drops.out_of_order;
            return;
        }
        for (int i = 0; i < frames.frame_count; ++i) {
            if (!record_believable(frames.records[i])) {
                ++drops.malformed;
                return;
            }
        }
        if (first < game.input_delay || first + frames.frame_count - 1 >= played + kRing) {
            ++drops.out_of_order;
            return;
        }
        for (int i = 0; i < frames.frame_count; ++i) {
            const long frame = first + i;
            RecordSlot& slot = records[frame % kRing];
            if (slot.frame == frame) {
                if (!same_record(slot.record, frames.records[i])) ++drops.replayed;
                continue;
            }
            if (frame <= played) continue;
            slot.frame = frame;
            slot.record = frames.records[i];
            slot.complete_ms = now_ms();
        }
        if (channel == kReliable) reliable_next_record = first + frames.frame_count;
        changed.notify_all();
    }

    void join_receive(const Message& m, enet_uint8 channel) {
        switch (m.type) {
            case MessageType::kChallenge:
                return join_challenge(m);
            case MessageType::kWelcome:
                if (join_stage == JoinStage::kHelloSent) {
                    join_stage = JoinStage::kMember;
                    link.stage = Connection::Stage::kMember;
                    changed.notify_all();
                    return;
                }
                break;
            case MessageType::kRefuse:
                if (join_stage == JoinStage::kHelloSent) {
                    return join_fail("the host refused the join: " +
                                     refusal_text(m.reason, m.detail));
                }
                break;
            case MessageType::kLobby:
                if (join_stage == JoinStage::kMember && !started && valid_table(m)) {
                    lobby_table.assign(m.machines, m.machines + m.machine_count);
                    changed.notify_all();
                    return;
                }
                break;
            case MessageType::kStart:
                if (join_stage == JoinStage::kMember) return join_start(m);
                break;
            case MessageType::kFrames:
                if (started) return join_frames(m, channel);
                break;
            case MessageType::kLeft:
                if (started) {
                    const MachineEntry* entry = game_machine(m.machine);
                    if (entry != nullptr) {
                        notices.push_back(left_text(*entry, m.frame, m.left_reason));
                        changed.notify_all();
                        return;
                    }
                }
                break;
            case MessageType::kMismatch:
                if (started && end == GameEnd::kNone) {
                    end = GameEnd::kMismatch;
                    mismatch_frame = m.frame;
                    end_message = mismatch_text(m.frame, m.machine_mask);
                    changed.notify_all();
                    return;
                }
                break;
            case MessageType::kWaiting:
                host_waiting_frame = m.frame;
                host_waiting_mask = m.machine_mask;
                if (started && (m.machine_mask >> game.you & 1) != 0) resend_inputs(m.frame);
                return;
            case MessageType::kPing: {
                if (join_stage != JoinStage::kMember) break;
                Message pong;
                pong.type = MessageType::kPong;
                pong.stamp = m.stamp;
                send(&link, pong, kQuick);
                flush();
                return;
            }
            default:
                break;
        }
        ++drops.out_of_order;
    }

    // ---- ENet events ----

    Connection* connection_of(ENetPeer* peer) {
        if (!is_host) return peer == link.peer ? &link : nullptr;
        for (auto& c : connections) {
            if (c->peer == peer) return c.get();
        }
        return nullptr;
    }

    void on_connect(ENetPeer* peer) {
        enet_peer_timeout(peer, 0, kEnetTimeoutMs, kEnetTimeoutMs);
        // ENet's throttle drops unreliable packets on purpose while round trips vary; the
        // copies of recent frames are what make a loss cheap, so they always go out.
        enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL,
                                     ENET_PEER_PACKET_THROTTLE_SCALE, 0);
        if (!is_host) return;
        auto c = std::make_unique<Connection>();
        c->peer = peer;
        c->connected_ms = c->last_heard_ms = now_ms();
        make_nonce(c->nonce);
        Message challenge;
        challenge.type = MessageType::kChallenge;
        std::memcpy(challenge.nonce, c->nonce, kNonceBytes);
        challenge.password_wanted = host_settings.password.set;
        connections.push_back(std::move(c));
        send(connections.back().get(), challenge, kReliable);
    }

    void on_receive(ENetPeer* peer, enet_uint8 channel, const ENetPacket* packet) {
        Connection* c = connection_of(peer);
        if (c == nullptr || c->stage == Connection::Stage::kGone) return;
        c->last_heard_ms = now_ms();
        Message message;
        switch (decode_message(packet->data, packet->dataLength, &message)) {
            case DecodeResult::kOversized:
                ++drops.oversized;
                return;
            case DecodeResult::kMalformed:
                ++drops.malformed;
                return;
            case DecodeResult::kOk:
                break;
        }
        if (is_host)
            host_receive(c, message, channel);
        else
            join_receive(message, channel);
    }

    void on_disconnect(ENetPeer* peer, enet_uint32 data) {
        Connection* c = connection_of(peer);
        if (c == nullptr) return;
        if (is_host) {
            if (c->stage != Connection::Stage::kGone) host_lost(c, LeftReason::kDisconnected);
            c->peer = nullptr;
            c->stage = Connection::Stage::kGone;
        } else {
            lose_host(data);
        }
        changed.notify_all();
    }

    void lose_host(enet_uint32 bye) {
        if (host_gone) return;
        host_gone = true;
        host_bye = bye;
        link.stage = Connection::Stage::kGone;
        if (join_stage != JoinStage::kMember) {
            join_fail("cannot reach the host at " + join_settings.host + ":" +
                      std::to_string(join_settings.port));
        }
        changed.notify_all();
    }

    void serve() {
        ENetEvent event;
        while (enet != nullptr && enet_host_service(enet, &event, 0) > 0) {
            switch (event.type) {
                case ENET_EVENT_TYPE_CONNECT:
                    on_connect(event.peer);
                    break;
                case ENET_EVENT_TYPE_RECEIVE:
                    on_receive(event.peer, event.channelID, event.packet);
                    enet_packet_destroy(event.packet);
                    break;
                case ENET_EVENT_TYPE_DISCONNECT:
                    on_disconnect(event.peer, event.data);
                    break;
                case ENET_EVENT_TYPE_NONE:
                    break;
            }
        }
    }

    // ---- timers ----

    void keep_alive(Connection* c, double now) {
        if (now - c->last_sent_ms < kKeepAliveMs) return;
        Message waiting;
        waiting.type = MessageType::kWaiting;
        waiting.frame = static_cast<std::uint32_t>(std::max<long>(0, played));
        if (is_host && started && waiting_frame >= 0) {
            waiting.frame = static_cast<std::uint32_t>(waiting_frame);
            waiting.machine_mask = missing_mask(waiting_frame);
        }
        send(c, waiting, kQuick);
    }

    // Host: tells a machine whose keys the game has waited for since kResendMs which frame
    // lacks them; the joiner answers with its keys from that frame on.
    void ask_for_inputs(Connection* c, double now) {
        if (!long_wait(now) || now - c->last_request_ms < kResendMs) return;
        const long frame = confirmed + 1;
        const std::uint16_t missing = missing_mask(frame);
        if (c->machine < 0 || (missing >> c->machine & 1) == 0) return;
        Message waiting;
        waiting.type = MessageType::kWaiting;
        waiting.frame = static_cast<std::uint32_t>(frame);
        waiting.machine_mask = missing;
        send(c, waiting, kQuick);
        c->last_request_ms = now;
    }

    // Joiner: tells the host which frame the game has waited for since kResendMs; the host
    // answers with the merged frames from there.
    void ask_for_frames(double now) {
        if (!long_wait(now) || now - link.last_request_ms < kResendMs) return;
        Message waiting;
        waiting.type = MessageType::kWaiting;
        waiting.frame = static_cast<std::uint32_t>(waiting_frame);
        send(&link, waiting, kQuick);
        link.last_request_ms = now;
    }

    void host_timers(double now) {
        for (auto& owned : connections) {
            Connection* c = owned.get();
            if (c->stage == Connection::Stage::kGone) continue;
            // A stranger that has not said a good hello in that time goes too, however much
            // else it sends.
            const bool stranger = c->stage == Connection::Stage::kChallenged &&
                                  now - c->connected_ms > kSilenceLimitMs;
            if (now - c->last_heard_ms > kSilenceLimitMs || stranger) {
                if (c->stage == Connection::Stage::kMember) host_lost(c, LeftReason::kSilent);
                enet_peer_disconnect_now(c->peer, kByeDropped);
                c->peer = nullptr;
                c->stage = Connection::Stage::kGone;
                continue;
            }
            if (c->stage != Connection::Stage::kMember) continue;
            ask_for_inputs(c, now);
            const double interval = started ? kGamePingMs : kLobbyPingMs;
            if (now - c->last_ping_ms >= interval) {
                Message ping;
                ping.type = MessageType::kPing;
                ping.stamp = static_cast<std::uint32_t>(std::fmod(now, 4294967296.0));
                send(c, ping, kQuick);
                c->last_ping_ms = now;
            }
            keep_alive(c, now);
        }
        // Connections that are gone and whose peers ENet has let go are forgotten.
        connections.erase(std::remove_if(connections.begin(), connections.end(),
                                         [this](const std::unique_ptr<Connection>& c) {
                                             return c->peer == nullptr && !is_machine(c.get());
                                         }),
                          connections.end());
    }

    bool is_machine(const Connection* c) const {
        for (const auto& m : machines) {
            if (m.connection == c) return true;
        }
        return false;
    }

    void join_timers(double now) {
        if (host_gone || link.peer == nullptr) return;
        if (join_stage == JoinStage::kMember && now - link.last_heard_ms > kSilenceLimitMs) {
            enet_peer_reset(link.peer);
            link.peer = nullptr;
            lose_host(0);
            return;
        }
        if (join_stage != JoinStage::kMember &&
            now - link.connected_ms > join_settings.timeout_ms) {
            enet_peer_reset(link.peer);
            link.peer = nullptr;
            lose_host(0);
            return;
        }
        if (join_stage == JoinStage::kMember) {
            ask_for_frames(now);
            keep_alive(&link, now);
        }
    }

    void run() {
        std::unique_lock<std::mutex> lock(mutex);
        while (!stop) {
            ENetSocket socket = enet->socket;
            lock.unlock();
            enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE | ENET_SOCKET_WAIT_INTERRUPT;
            enet_socket_wait(socket, &condition, 2);
            lock.lock();
            if (stop) break;
            serve();
            const double now = now_ms();
            if (is_host)
                host_timers(now);
            else
                join_timers(now);
            flush();
        }
    }

    std::uint16_t missing_mask(long frame) const {
        std::uint16_t mask = 0;
        if (!is_host || !started) return mask;
        for (const auto& entry : game.machines) {
            const MachineState& m = machines[entry.machine];
            if (waits_on(m, frame) && m.inputs[frame % kRing].frame != frame) {
                mask |= static_cast<std::uint16_t>(1u << entry.machine);
            }
        }
        return mask;
    }

    std::string names(std::uint16_t mask) const {
        std::string text;
        for (const auto& entry : game.machines) {
            if ((mask >> entry.machine & 1) == 0) continue;
            if (!text.empty()) text += ", ";
            text += describe_machine(entry);
        }
        return text;
    }

    void start_thread() {
        thread = std::thread([this] { run(); });
    }

    void stop_thread() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        if (thread.joinable()) thread.join();
    }
};

Session::Session(std::unique_ptr<State> state) : state_(std::move(state)) {}

Session::~Session() {
    if (!state_->finished) finish(0);
}

namespace {

void bound_waiting(ENetHost* enet) {
    enet->maximumPacketSize = kMaxMessageBytes;
    enet->maximumWaitingData = kMaxWaitingData;
}

}  // namespace

std::unique_ptr<Session> Session::host(const HostSettings& settings, std::string* error) {
    if (!start_enet()) {
        *error = "cannot start ENet";
        return nullptr;
    }
    auto state = std::make_unique<State>();
    state->is_host = true;
    state->host_settings = settings;
    ENetAddress address;
    address.host = ENET_HOST_ANY;
    if (settings.loopback) enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = settings.port;
    state->enet = enet_host_create(&address, kMaxMachines + kSparePeers, kChannels, 0, 0);
    if (state->enet == nullptr) {
        *error = "cannot open UDP port " + std::to_string(settings.port) + " (taken?)";
        return nullptr;
    }
    bound_waiting(state->enet);
    state->start_thread();
    return std::unique_ptr<Session>(new Session(std::move(state)));
}

std::unique_ptr<Session> Session::join(const JoinSettings& settings, std::string* error) {
    if (!start_enet()) {
        *error = "cannot start ENet";
        return nullptr;
    }
    auto state = std::make_unique<State>();
    state->is_host = false;
    state->join_settings = settings;
    ENetAddress address;
    if (enet_address_set_host(&address, settings.host.c_str()) != 0) {
        *error = "cannot find the host '" + settings.host + "'";
        return nullptr;
    }
    address.port = settings.port;
    state->enet = enet_host_create(nullptr, 1, kChannels, 0, 0);
    if (state->enet == nullptr) {
        *error = "cannot open a UDP socket";
        return nullptr;
    }
    bound_waiting(state->enet);
    state->link.peer = enet_host_connect(state->enet, &address, kChannels, kProtocolVersion);
    if (state->link.peer == nullptr) {
        enet_host_destroy(state->enet);
        *error = "cannot connect to " + settings.host;
        return nullptr;
    }
    state->link.connected_ms = state->link.last_heard_ms = now_ms();
    State* raw = state.get();
    raw->start_thread();
    std::unique_ptr<Session> session(new Session(std::move(state)));
    std::unique_lock<std::mutex> lock(raw->mutex);
    raw->changed.wait(lock, [raw] {
        return raw->join_stage == State::JoinStage::kMember ||
               raw->join_stage == State::JoinStage::kFailed;
    });
    if (raw->join_stage == State::JoinStage::kFailed) {
        *error = raw->join_error;
        lock.unlock();
        return nullptr;
    }
    return session;
}

bool Session::is_host() const {
    return state_->is_host;
}

std::uint16_t Session::port() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->enet != nullptr ? state_->enet->address.port : 0;
}

std::vector<MachineEntry> Session::lobby() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->is_host) return state_->host_lobby();
    return state_->lobby_table;
}

bool Session::wait_for_joiners(int joiners, int timeout_ms) {
    State& s = *state_;
    std::unique_lock<std::mutex> lock(s.mutex);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    double all_joined_ms = -1;
    for (;;) {
        const auto list = s.members();
        if (static_cast<int>(list.size()) >= joiners) {
            if (all_joined_ms < 0) all_joined_ms = now_ms();
            bool measured = true;
            for (const Connection* c : list) {
                if (c->round_trip_count < kRoundTripsToStart) measured = false;
            }
            if (measured || now_ms() - all_joined_ms > kMeasureLimitMs) return true;
        } else {
            all_joined_ms = -1;
        }
        if (timeout_ms >= 0 && std::chrono::steady_clock::now() >= deadline) return false;
        s.changed.wait_for(lock, std::chrono::milliseconds(20));
    }
}

double Session::round_trip_ms() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    double worst = 0;
    for (const Connection* c : state_->members()) {
        worst = std::max(worst, state_->worst_round_trip(c));
    }
    return worst;
}

GameStart Session::start() {
    State& s = *state_;
    std::lock_guard<std::mutex> lock(s.mutex);
    double worst = 0;
    const auto list = s.members();
    for (const Connection* c : list) worst = std::max(worst, s.worst_round_trip(c));
    GameStart& game = s.game;
    game.mode = s.host_settings.mode;
    game.players = s.host_settings.players;
    game.end_frame = s.host_settings.end_frame;
    const int chosen =
        s.host_settings.rollback ? rollback_input_delay_for(worst) : input_delay_for(worst);
    game.input_delay = s.host_settings.input_delay >= 0 ? s.host_settings.input_delay : chosen;
    game.you = 0;
    game.machines = s.host_lobby();
    s.end_frame = game.end_frame;
    s.machines.assign(kMaxMachines, MachineState());
    for (auto& m : s.machines) m.reliable_next = game.input_delay;
    s.machines[0].entry = game.machines[0];
    for (std::size_t i = 0; i < list.size(); ++i) {
        Connection* c = list[i];
        c->machine = static_cast<int>(i + 1);
        MachineState& m = s.machines[i + 1];
        m.entry = game.machines[i + 1];
        m.connection = c;
    }
    s.prefill_records();
    s.confirmed = game.input_delay - 1;
    if (s.end_frame >= 0) s.confirmed = std::min(s.confirmed, s.end_frame);
    s.started = true;
    Message start;
    start.type = MessageType::kStart;
    start.mode = static_cast<std::uint8_t>(game.mode);
    start.players = static_cast<std::uint8_t>(game.players);
    start.end_frame = game.end_frame < 0 ? kNoFrame : static_cast<std::uint32_t>(game.end_frame);
    start.input_delay = static_cast<std::uint8_t>(game.input_delay);
    State::fill_table(game.machines, &start);
    for (Connection* c : list) {
        start.you = static_cast<std::uint8_t>(c->machine);
        s.send(c, start, kReliable);
    }
    s.flush();
    return game;
}

bool Session::wait_for_start(GameStart* start, int timeout_ms, std::string* error) {
    State& s = *state_;
    std::unique_lock<std::mutex> lock(s.mutex);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (s.started) {
            *start = s.game;
            return true;
        }
        if (s.host_gone) {
            *error = "the host left before the game began";
            return false;
        }
        if (timeout_ms < 0) {
            s.changed.wait(lock);
        } else if (s.changed.wait_until(lock, deadline) == std::cv_status::timeout && !s.started &&
                   !s.host_gone) {
            error->clear();
            return false;
        }
    }
}

void Session::send_input(long frame, const FrameInput& input) {
    State& s = *state_;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.started || s.leaving || frame < 0) return;
    if (s.is_host) {
        InputSlot& slot = s.machines[0].inputs[frame % kRing];
        slot.frame = frame;
        slot.input = input;
        s.confirm_frames();
        return;
    }
    if (s.game.machines.empty() || s.link.stage == Connection::Stage::kGone) return;
    s.own_inputs[frame % kRing] = {frame, input};
    Message reliable;
    reliable.type = MessageType::kInput;
    reliable.frame = static_cast<std::uint32_t>(frame);
    reliable.frame_count = 1;
    reliable.inputs[0] = input;
    s.send(&s.link, reliable, kReliable);
    const long first = std::max<long>(s.game.input_delay, frame - kMaxFramesPerMessage + 1);
    if (first < frame) {
        Message quick;
        quick.type = MessageType::kInput;
        quick.frame = static_cast<std::uint32_t>(first);
        quick.frame_count = static_cast<std::uint8_t>(frame - first + 1);
        for (int i = 0; i < quick.frame_count; ++i) {
            quick.inputs[i] = s.own_inputs[(first + i) % kRing].input;
        }
        s.send(&s.link, quick, kQuick);
    }
    s.flush();
}

void Session::end_at(long frame) {
    State& s = *state_;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.started) return;
    if (s.is_host) {
        if (s.end_frame < 0 || frame < s.end_frame) s.end_frame = std::max(frame, s.confirmed + 1);
        s.game.end_frame = s.end_frame;
        s.confirm_frames();
        return;
    }
    if (s.leaving) return;
    s.leaving = true;
    Message leave;
    leave.type = MessageType::kLeave;
    leave.frame = static_cast<std::uint32_t>(frame);
    s.send(&s.link, leave, kReliable);
    s.flush();
}

void Session::send_digest(long frame, std::uint64_t digest) {
    State& s = *state_;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.started || frame < 0) return;
    if (s.is_host) {
        s.machines[0].digests[frame % kRing] = {frame, digest};
        s.compare_digests(frame);
        return;
    }
    Message digests;
    digests.type = MessageType::kDigests;
    digests.frame = static_cast<std::uint32_t>(frame);
    digests.frame_count = 1;
    digests.digests[0] = digest;
    s.send(&s.link, digests, kReliable);
    s.flush();
}

FrameState Session::wait_for_frame(long frame, int timeout_ms, FrameRecord* record) {
    State& s = *state_;
    std::unique_lock<std::mutex> lock(s.mutex);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (s.end != GameEnd::kNone) return FrameState::kEnded;
        RecordSlot& slot = s.records[frame % kRing];
        if (slot.frame == frame) {
            const double now = now_ms();
            double margin = now - slot.complete_ms;
            ++s.waits.frames;
            if (s.waiting_frame == frame) {
                const double waited = now - s.wait_started_ms;
                margin = -waited;
                ++s.waits.waited;
                s.waits.total_ms += waited;
                s.waits.longest_ms = std::max(s.waits.longest_ms, waited);
            }
            s.margins[s.margin_count++ % kPacingSamples] = margin;
            s.waiting_frame = -1;
            *record = slot.record;
            add_to_history(frame, slot.record, &s.history);
            s.played = frame;
            if (s.is_host) s.confirm_frames();
            return FrameState::kReady;
        }
        if (!s.is_host && s.host_gone) {
            s.end = s.host_bye == kByeDropped ? GameEnd::kDropped : GameEnd::kHostLeft;
            s.end_message = s.end == GameEnd::kDropped ? "the host dropped this machine"
                                                       : "the host left the game";
            return FrameState::kEnded;
        }
        if (s.waiting_frame != frame) {
            s.waiting_frame = frame;
            s.wait_started_ms = now_ms();
        }
        if (std::chrono::steady_clock::now() >= deadline) return FrameState::kWaiting;
        s.changed.wait_until(lock, deadline);
    }
}

FrameState Session::poll_frame(long frame, FrameRecord* record) {
    State& s = *state_;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.end != GameEnd::kNone) return FrameState::kEnded;
    const RecordSlot& slot = s.records[frame % kRing];
    if (slot.frame == frame) {
        *record = slot.record;
        add_to_history(frame, slot.record, &s.history);
        s.played = frame;
        if (s.is_host) s.confirm_frames();
        return FrameState::kReady;
    }
    if (!s.is_host && s.host_gone) {
        s.end = s.host_bye == kByeDropped ? GameEnd::kDropped : GameEnd::kHostLeft;
        s.end_message =
            s.end == GameEnd::kDropped ? "the host dropped this machine" : "the host left the game";
        return FrameState::kEnded;
    }
    return FrameState::kWaiting;
}

std::string Session::waiting_for(long frame) const {
    const State& s = *state_;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.is_host) return s.names(s.missing_mask(frame));
    if (s.host_waiting_frame == frame && s.host_waiting_mask != 0) {
        return s.names(s.host_waiting_mask);
    }
    return "machine 1 (the host)";
}

double Session::pacing_delay_ms() const {
    const State& s = *state_;
    std::lock_guard<std::mutex> lock(s.mutex);
    const int count = std::min(s.margin_count, kPacingSamples);
    if (count < kPacingSamples / 2) return 0;
    double least = s.margins[0];
    for (int i = 1; i < count; ++i) least = std::min(least, s.margins[i]);
    return least < kPacingMarginMs ? kPacingStepMs : 0;
}

GameEnd Session::game_end() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->end;
}

std::string Session::end_message() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->end_message;
}

std::vector<std::string> Session::take_notices() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    std::vector<std::string> notices;
    notices.swap(state_->notices);
    return notices;
}

KeyHistory Session::history() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->history;
}

DropCounts Session::drops() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->drops;
}

WaitCounts Session::waits() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->waits;
}

long Session::mismatch_frame() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->mismatch_frame;
}

void Session::finish(int timeout_ms) {
    State& s = *state_;
    std::unique_lock<std::mutex> lock(s.mutex);
    if (s.finished) return;
    s.finished = true;
    if (s.is_host && s.started && s.end == GameEnd::kNone) {
        // The joiners still playing get the frames they lack; their digests of the last
        // frame say they have them all.
        const auto caught_up = [&s] {
            for (const auto& entry : s.game.machines) {
                const MachineState& m = s.machines[entry.machine];
                if (entry.machine == 0 || m.left_from >= 0) continue;
                if (m.connection == nullptr || m.connection->stage == Connection::Stage::kGone) {
                    continue;
                }
                if (m.last_digest < s.played) return false;
            }
            return true;
        };
        s.changed.wait_for(lock, std::chrono::milliseconds(timeout_ms), caught_up);
    }
    const double goodbye_started = now_ms();
    if (s.is_host) {
        for (auto& c : s.connections) {
            if (c->peer != nullptr && c->stage != Connection::Stage::kGone) {
                enet_peer_disconnect_later(c->peer, kByeGameOver);
            }
        }
    } else if (s.link.peer != nullptr && !s.host_gone) {
        enet_peer_disconnect_later(s.link.peer, kByeLeaving);
    }
    s.flush();
    const auto all_gone = [&s] {
        if (!s.is_host) return s.host_gone;
        for (const auto& c : s.connections) {
            if (c->peer != nullptr) return false;
        }
        return true;
    };
    while (!all_gone() && now_ms() - goodbye_started < kGoodbyeMs) {
        s.changed.wait_for(lock, std::chrono::milliseconds(10));
    }
    lock.unlock();
    s.stop_thread();
    if (s.enet != nullptr) {
        enet_host_destroy(s.enet);
        s.enet = nullptr;
    }
}

}  // namespace netplay
