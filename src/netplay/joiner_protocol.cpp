// A joiner's part of the protocol (see protocol.h): the join, its keys and digests to the
// host, and the merged frames from it. Keys and digests travel on the quick channel, each
// message bringing the last ones again; the host asks for what it still lacks.
#include <algorithm>
#include <cstring>

#include "netplay/lockstep.h"
#include "netplay/protocol.h"

namespace netplay {
namespace {

// Only the first `count` bytes of the keys are compared, so whatever lies behind them in the array
// cannot make two equal inputs differ.
bool same_input(const FrameInput& a, const FrameInput& b) {
    return a.count == b.count && std::memcmp(a.keys, b.keys, a.count) == 0;
}

// Entries are compared by position: the same machines listed in another order make a different
// record.
bool same_record(const FrameRecord& a, const FrameRecord& b) {
    if (a.end != b.end || a.count != b.count) return false;
    for (int i = 0; i < a.count; ++i) {
        if (a.entries[i].machine != b.entries[i].machine) return false;
        if (!same_input(a.entries[i].input, b.entries[i].input)) return false;
    }
    return true;
}

// Keeps machine numbers below kMaxMachines; a table with no machines passes.
bool valid_table(const Message& m) {
    for (int i = 0; i < m.machine_count; ++i) {
        if (m.machines[i].machine >= kMaxMachines) return false;
    }
    return true;
}

}  // namespace

JoinerProtocol::JoinerProtocol(const JoinSettings& settings, Transport* transport,
                               const Clock* clock)
    : Protocol(transport, clock), settings_(settings) {
    // Both times start at construction, so the join timeout in on_timer() covers connecting as
    // well as the handshake.
    connected_ms_ = last_heard_ms_ = now();
}

JoinerProtocol::~JoinerProtocol() = default;

// The first failure stays. When the host refuses the join and then closes the connection,
// lose_host() calls this again, and the player still reads the refusal.
void JoinerProtocol::fail(const std::string& message) {
    if (stage_ == Stage::kFailed) return;
    stage_ = Stage::kFailed;
    join_error_ = message;
}

void JoinerProtocol::challenge(const Message& challenge) {
    // A challenge counts only once, in kConnecting. A later one would replace the key and the
    // nonces that the hello already sent was proved with.
    if (stage_ != Stage::kConnecting) {
        ++drops_.replayed;
        return;
    }
    if (challenge.version != kProtocolVersion) {
        return fail("the host speaks protocol version " + std::to_string(challenge.version) +
                    ", this program version " + std::to_string(kProtocolVersion));
    }
    if (challenge.password_wanted && !settings_.password.set()) {
        return fail("the host wants a password: give it with --password-file FILE");
    }
    if (!challenge.password_wanted && settings_.password.set()) {
        return fail(
            "the host asks for no password, though this machine has one: it may not be "
            "the host meant");
    }
    Message hello;
    hello.type = MessageType::kHello;
    hello.data_digest = settings_.data_digest;
    hello.role = settings_.role;
    // Worms and local players are filled in for a player only; in any other role the hello keeps
    // the message's defaults.
    if (hello.role == Role::kPlayer) {
        hello.worms = settings_.worms;
        hello.local_players = static_cast<std::uint8_t>(settings_.local_players);
    }
    if (settings_.password.set()) {
        // The slow hash runs here, once per join.
        if (!derive_key(settings_.password, challenge.salt, &key_)) {
            return fail("not enough memory for the password's hash");
        }
        // Both nonces must be in place before prove() runs, and they are kept because welcome()
        // needs the same pair to check the host's proof and to make the connection key.
        std::memcpy(host_nonce_, challenge.nonce, kNonceBytes);
        make_nonce(own_nonce_);
        std::memcpy(hello.nonce, own_nonce_, kNonceBytes);
        prove(key_, Side::kJoiner, host_nonce_, own_nonce_, hello.proof);
    }
    send(host_, hello, Channel::kReliable);
    transport_->flush();
    // From here on receive() takes a welcome or a refusal, which it counts as out of order in any
    // other stage.
    stage_ = Stage::kHelloSent;
}

// With a password, the host proves it too before this machine believes anything from it;
// every message from then on is authenticated both ways.
void JoinerProtocol::welcome(const Message& welcome) {
    if (settings_.password.set()) {
        // The proof is checked for Side::kHost while the hello carried one for Side::kJoiner, so
        // sending this machine's own proof back to it does not match.
        if (!proof_matches(key_, Side::kHost, host_nonce_, own_nonce_, welcome.proof)) {
            return fail(
                "the host did not prove that it knows the password: it is not the host "
                "meant, or its password differs");
        }
        // The key for the connection comes from the password's key and both nonces, so it changes
        // with each join. It has to be set before sealed_, which lets key_for() hand it out.
        connection_key_ = connection_key(key_, host_nonce_, own_nonce_);
        sealed_ = true;
    }
    stage_ = Stage::kMember;
}

// Null means that there is no key for this peer: before the welcome has been checked, in a game
// without a password, or for a peer other than the host.
const Key* JoinerProtocol::key_for(PeerId peer) const {
    return sealed_ && peer == host_ ? &connection_key_ : nullptr;
}

void JoinerProtocol::start(const Message& start) {
    // late_ is set as soon as a late start is taken, so a second start cannot clear a state that
    // is half received.
    if (started_ || late_) {
        ++drops_.replayed;
        return;
    }
    game_.mode = start.mode;
    game_.players = start.players;
    // kNoFrame, the message's mark for no end, becomes -1 here.
    game_.end_frame = start.end_frame == kNoFrame ? -1 : static_cast<long>(start.end_frame);
    game_.input_delay = start.input_delay;
    game_.you = start.you;
    game_.machines.assign(start.machines, start.machines + start.machine_count);
    end_frame_ = game_.end_frame;
    if (start.first_frame > 0) {
        // A game begun: it starts once the state that follows is all there.
        late_ = true;
        game_.first_frame = start.first_frame;
        game_.state.clear();
        return;
    }
    // Only a game from frame 0 gets its records prefilled; a late joiner goes on from the host's
    // state instead. The records are there before started_ lets the game's messages in.
    prefill_records();
    started_ = true;
}

// The pieces of the state come in order on the reliable channel; the game starts from the
// frame it was taken before once the last is there.
void JoinerProtocol::state_piece(const Message& piece) {
    std::vector<std::uint8_t>& state = game_.state;
    // The first piece fixes the total size, and later pieces must name the same one.
    if (state.empty()) state_size_ = piece.state_size;
    // A piece must begin exactly where the state ends. With 400 bytes held, only offset 400 is
    // taken; a repeated piece at 0 or one that skips ahead to 800 is counted and dropped.
    if (!late_ || started_ || piece.offset != state.size() || piece.state_size != state_size_) {
        ++drops_.out_of_order;
        return;
    }
    if (state.empty()) state.reserve(piece.state_size);
    state.insert(state.end(), piece.piece, piece.piece + piece.piece_size);
    if (state.size() < piece.state_size) return;
    // The state stands before first_frame, so the frame before it counts as played: with
    // first_frame 500, played_ becomes 499 and frames() stores records from 500 on.
    played_ = game_.first_frame - 1;
    started_ = true;
}

const MachineEntry* JoinerProtocol::game_machine(std::uint8_t number) const {
    for (const auto& entry : game_.machines) {
        if (entry.machine == number) return &entry;
    }
    return nullptr;
}

// Each entry must name a machine of this game and hold only keys that belong to that machine's
// worms. One bad entry spoils the whole record.
bool JoinerProtocol::record_believable(const FrameRecord& record) const {
    for (int i = 0; i < record.count; ++i) {
        const MachineEntry* entry = game_machine(record.entries[i].machine);
        if (entry == nullptr || !keys_belong_to(record.entries[i].input, entry->worms)) {
            return false;
        }
    }
    return true;
}

void JoinerProtocol::frames(const Message& frames) {
    const long first = frames.frame;
    // All records are checked before the first is stored, so a malformed message leaves the ring
    // as it was.
    for (int i = 0; i < frames.frame_count; ++i) {
        if (!record_believable(frames.records[i])) {
            ++drops_.malformed;
            return;
        }
    }
    // The upper bound protects the frames not yet played. If kRing were 64 and played_ 100, frame
    // 163 would be the last taken: it shares slot 35 with frame 99, while 164 would overwrite the
    // slot of frame 100.
    if (first < game_.input_delay || first + frames.frame_count - 1 >= played_ + kRing) {
        ++drops_.out_of_order;
        return;
    }
    for (int i = 0; i < frames.frame_count; ++i) {
        const long frame = first + i;
        RecordSlot& slot = records_[frame % kRing];
        if (slot.frame == frame) {
            // The first record for a frame stays. An equal copy is normal, as the host may send
            // frames again; a different one is counted and ignored.
            if (!same_record(slot.record, frames.records[i])) ++drops_.replayed;
            continue;
        }
        // A played frame that is no longer in its slot must not be stored again, since the slot
        // may by now hold a newer frame still to be played.
        if (frame <= played_) continue;
        slot.frame = frame;
        slot.record = frames.records[i];
        slot.complete_ms = now();
    }
}

// A machine left; when it is this one, the host dropped it, and the players hear why.
void JoinerProtocol::left(const Message& left_message) {
    const MachineEntry* entry = game_machine(left_message.machine);
    if (entry == nullptr) {
        ++drops_.out_of_order;
        return;
    }
    const std::string text = left_text(*entry, left_message.frame, left_message.left_reason);
    if (left_message.machine != game_.you) {
        notices_.push_back(text);
        return;
    }
    // This machine asked to leave through end_at(), so the host's word of it is no drop and needs
    // no message.
    if (leaving_) return;
    end_game(GameEnd::kDropped, "the host dropped this machine: " + text);
}

// Each message is taken only in the stage it belongs to. A case that accepts its message returns;
// one that breaks out of the switch ends at the out_of_order count at the bottom.
void JoinerProtocol::receive(const Message& m) {
    switch (m.type) {
        case MessageType::kChallenge:
            return challenge(m);
        case MessageType::kWelcome:
            if (stage_ == Stage::kHelloSent) return welcome(m);
            break;
        case MessageType::kRefuse:
            if (stage_ == Stage::kHelloSent) {
                return fail("the host refused the join: " + refusal_text(m.reason, m.detail));
            }
            break;
        case MessageType::kLobby:
            if (stage_ == Stage::kMember && !started_ && valid_table(m)) {
                lobby_table_.assign(m.machines, m.machines + m.machine_count);
                return;
            }
            break;
        case MessageType::kStart:
            if (stage_ == Stage::kMember) return start(m);
            break;
        case MessageType::kState:
            if (stage_ == Stage::kMember) return state_piece(m);
            break;
        case MessageType::kRejoined:
            if (started_) {
                const MachineEntry* entry = game_machine(m.machine);
                if (entry != nullptr) {
                    notices_.push_back(describe_machine(*entry) +
                                       " came back; its keys count from frame " +
                                       std::to_string(m.frame));
                    return;
                }
            }
            break;
        case MessageType::kFrames:
            if (started_) return frames(m);
            break;
        case MessageType::kLeft:
            if (started_) return left(m);
            break;
        case MessageType::kMismatch:
            // Only the first end of the game counts, so a mismatch reported after it changes
            // nothing.
            if (started_ && end_ == GameEnd::kNone) {
                mismatch_frame_ = m.frame;
                end_game(GameEnd::kMismatch, mismatch_text(m.frame, m.machine_mask));
                return;
            }
            break;
        case MessageType::kWaiting:
            // Kept for waiting_for(), which names the machines the host lacks keys from.
            host_waiting_frame_ = m.frame;
            host_waiting_mask_ = m.machine_mask;
            // The mask has one bit for each machine number: with mask 4 (binary 100) and `you` 2,
            // the shift leaves 1, and this machine sends its keys again.
            if (started_ && (m.machine_mask >> game_.you & 1) != 0) resend_inputs(m.frame);
            return;
        case MessageType::kPing: {
            if (stage_ != Stage::kMember) break;
            Message answer;
            answer.type = MessageType::kPong;
            // The stamp goes back unchanged, and the flush below sends the answer at once instead
            // of leaving it for the next timer.
            answer.stamp = m.stamp;
            send(host_, answer, Channel::kQuick);
            last_sent_ms_ = now();
            transport_->flush();
            return;
        }
        default:
            break;
    }
    ++drops_.out_of_order;
}

// Only the first loss is recorded, so a disconnect event that follows a timeout cannot replace its
// reason. A member's game is not ended here; check_end() does that from the fields kept.
void JoinerProtocol::lose_host(std::uint32_t bye, const std::string& why) {
    if (host_gone_) return;
    host_gone_ = true;
    host_bye_ = bye;
    gone_why_ = why;
    if (stage_ != Stage::kMember) {
        fail("cannot reach the host at " + settings_.host + ":" + std::to_string(settings_.port));
    }
}

// The order decides the reason shown: a drop by the host comes first, then the text that
// on_timer() gave for silence, and a plain disconnect is left as the host leaving.
void JoinerProtocol::check_end() {
    if (!host_gone_) return;
    if (host_bye_ == kByeDropped) {
        end_game(GameEnd::kDropped, "the host dropped this machine");
    } else if (!gone_why_.empty()) {
        end_game(GameEnd::kConnectionLost, gone_why_);
    } else {
        end_game(GameEnd::kHostLeft, "the host left the game");
    }
}

void JoinerProtocol::on_event(const TransportEvent& event) {
    switch (event.type) {
        case TransportEvent::Type::kConnect:
            host_ = event.peer;
            connected_ = true;
            last_heard_ms_ = now();
            return;
        case TransportEvent::Type::kReceive: {
            if (host_gone_ || event.peer != host_) return;
            last_heard_ms_ = now();
            Message message;
            if (decode(event, &message)) receive(message);
            return;
        }
        case TransportEvent::Type::kDisconnect:
            // Until a connect event has come, host_ is not set, so a disconnect then means that
            // the attempt to connect failed.
            if (event.peer == host_ || !connected_) lose_host(event.reason, "");
            return;
    }
}

// Up to a message's worth of this machine's keys from `frame` on, when the host said it
// waits for them.
void JoinerProtocol::resend_inputs(long frame) {
    if (leaving_ || frame < game_.input_delay) return;
    Message quick;
    quick.type = MessageType::kInput;
    quick.frame = static_cast<std::uint32_t>(frame);
    quick.frame_count = 0;
    while (quick.frame_count < kMaxFramesPerMessage) {
        // The slot's own frame number shows whether it still holds the wanted frame or another one
        // that shares the slot. The run stops at the first missing frame, because a message
        // carries consecutive frames from quick.frame on.
        const InputSlot& slot = own_inputs_[(frame + quick.frame_count) % kRing];
        if (slot.frame != frame + quick.frame_count) break;
        quick.inputs[quick.frame_count++] = slot.input;
    }
    if (quick.frame_count > 0) {
        send(host_, quick, Channel::kQuick);
        last_sent_ms_ = now();
    }
}

// Tells the host which frame the game has waited for since kResendMs; the host answers with
// the merged frames from there.
void JoinerProtocol::ask_for_frames(double now_ms) {
    // Asks at most once per kResendMs, however often the timer runs.
    if (!waiting_long(now_ms) || now_ms - last_request_ms_ < kResendMs) return;
    Message waiting;
    waiting.type = MessageType::kWaiting;
    waiting.frame = static_cast<std::uint32_t>(waiting_frame_);
    send(host_, waiting, Channel::kQuick);
    last_request_ms_ = last_sent_ms_ = now_ms;
}

void JoinerProtocol::keep_alive(double now_ms) {
    if (now_ms - last_sent_ms_ < kKeepAliveMs) return;
    Message waiting;
    waiting.type = MessageType::kWaiting;
    // The clamp keeps a negative played_ from wrapping round: -1 would go out as 4294967295.
    waiting.frame = static_cast<std::uint32_t>(std::max<long>(0, played_));
    send(host_, waiting, Channel::kQuick);
    last_sent_ms_ = now_ms;
}

void JoinerProtocol::on_timer() {
    if (host_gone_) return;
    const double now_ms = now();
    // Silence is judged for members only; before that, the join timeout below decides.
    if (stage_ == Stage::kMember && now_ms - last_heard_ms_ > kSilenceLimitMs) {
        transport_->drop(host_);
        lose_host(
            0, "nothing was heard from the host for 5 s: it went, or the connection to it is lost");
        return;
    }
    if (stage_ != Stage::kMember && now_ms - connected_ms_ > settings_.timeout_ms) {
        transport_->drop(host_);
        lose_host(0, "");
        return;
    }
    if (stage_ == Stage::kMember) {
        // Asking comes first because it also sets last_sent_ms_, which makes a keep-alive in the
        // same round needless.
        ask_for_frames(now_ms);
        keep_alive(now_ms);
    }
    transport_->flush();
}

void JoinerProtocol::send_input(long frame, const FrameInput& keys) {
    if (!started_ || leaving_ || frame < 0 || host_gone_) return;
    own_inputs_[frame % kRing] = {frame, keys};
    // Takes in as many earlier frames as a message holds, so a lost message is made good by the
    // next. If kMaxFramesPerMessage were 8 and input_delay 3, frame 10 would bring 3 to 10, and
    // frame 5 would bring 3 to 5.
    const long first = std::max<long>(game_.input_delay, frame - kMaxFramesPerMessage + 1);
    Message quick;
    quick.type = MessageType::kInput;
    quick.frame_count = 0;
    // For a frame before input_delay, `first` lies behind it, and min() makes the loop send that
    // frame alone.
    for (long f = std::min(first, frame); f <= frame; ++f) {
        const InputSlot& slot = own_inputs_[f % kRing];
        if (slot.frame != f) {
            quick.frame_count = 0;  // a gap (before this machine's first keys): after it
            continue;
        }
        if (quick.frame_count == 0) quick.frame = static_cast<std::uint32_t>(f);
        quick.inputs[quick.frame_count++] = slot.input;
    }
    if (quick.frame_count == 0) return;
    send(host_, quick, Channel::kQuick);
    last_sent_ms_ = now();
    transport_->flush();
}

void JoinerProtocol::end_at(long frame) {
    if (!started_ || leaving_) return;
    // Set once: from now on send_input() and resend_inputs() send no more keys, and left() stays
    // quiet about this machine.
    leaving_ = true;
    Message leave;
    leave.type = MessageType::kLeave;
    leave.frame = static_cast<std::uint32_t>(frame);
    // The leave is sent a single time, so unlike the keys it needs the reliable channel.
    send(host_, leave, Channel::kReliable);
    transport_->flush();
}

void JoinerProtocol::send_digest(long frame, std::uint64_t digest) {
    // leaving_ is not checked here, unlike in send_input(): digests still go out after this
    // machine has asked to leave.
    if (!started_ || frame < 0 || host_gone_) return;
    own_digests_[frame % kRing] = {frame, digest};
    Message digests;
    digests.type = MessageType::kDigests;
    digests.frame = static_cast<std::uint32_t>(frame);
    digests.frame_count = 0;
    const long first = std::max<long>(0, frame - kMaxFramesPerMessage + 1);
    for (long f = first; f <= frame; ++f) {
        // A missing digest starts the run anew behind the gap. The digest for `frame` was stored
        // above, so the message ends with it and is not empty.
        if (own_digests_[f % kRing].frame != f) {
            digests.frame_count = 0;
            continue;
        }
        if (digests.frame_count == 0) digests.frame = static_cast<std::uint32_t>(f);
        digests.digests[digests.frame_count++] = own_digests_[f % kRing].digest;
    }
    send(host_, digests, Channel::kQuick);
    last_sent_ms_ = now();
    transport_->flush();
}

std::string JoinerProtocol::waiting_for(long frame) const {
    // The host's last word helps only if it is about the same frame. Otherwise the merged frame
    // itself is what is missing, and that comes from the host.
    if (host_waiting_frame_ == frame && host_waiting_mask_ != 0) {
        return names(host_waiting_mask_);
    }
    return "machine 1 (the host)";
}

void JoinerProtocol::say_goodbye() {
    // kByeLeaving goes along as the reason for the disconnect; a host that is already gone gets
    // none.
    if (!host_gone_) transport_->disconnect(host_, kByeLeaving);
    transport_->flush();
}

}  // namespace netplay
