// What the host's and the joiner's parts of the protocol share (see protocol.h).
#include "netplay/protocol.h"

#include <algorithm>

#include "netplay/lockstep.h"

namespace netplay {
namespace {

// Carries messages between the transport and the game, hands out the merged frames and words what
// the players are told. send and decode add and check the tag where a peer has a key. Frames lie
// in the ring records_, which prefill_records starts off; take_frame and poll_frame look for a
// frame there and note in waiting_frame_ the one that is missing, which waiting_long reads.
// take_frame also measures how early keys arrive, and pacing_delay_ms turns that into a delay.
// Once end_game has set an ending, neither call gives out another frame.
constexpr double kPacingMarginMs = 1.5 * kFrameMs;  // keys should be there this early
constexpr double kPacingStepMs = 1;

}  // namespace

std::string describe_machine(const MachineEntry& entry) {
    // Machines count from 0 in messages and from 1 in texts, so machine 0 reads "machine 1 (the
    // host, ...".
    std::string text = "machine " + std::to_string(entry.machine + 1) + " (";
    if (entry.role == Role::kHost) text += "the host, ";
    // A watcher has no worms to name, so its text ends here.
    if (entry.role == Role::kWatcher) return text + "watching)";
    return text + worm_names(entry.worms) + ")";
}

std::string left_text(const MachineEntry& entry, long frame, LeftReason reason) {
    const std::string who = describe_machine(entry);
    const std::string when = " in frame " + std::to_string(frame);
    switch (reason) {
        case LeftReason::kLeft:
            return who + " left" + when;
        case LeftReason::kSilent:
            return who + " was silent for 5 s and is dropped" + when;
        case LeftReason::kDisconnected:
            return who + " lost its connection and is dropped" + when;
        case LeftReason::kBadKeys:
            return who + " sent keys of a worm not its own and is dropped" + when;
        case LeftReason::kNoKeys:
            return who + " sent no keys for 5 s and is dropped" + when;
        case LeftReason::kDiffered:
            return who + " saw another game state than the players and is dropped" + when;
    }
    // Reached only by a value outside the enumeration; with no default above, a compiler can warn
    // of a reason left out.
    return who + " left";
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
            // detail holds the worm from 0, so 3 reads "worm 4 is taken".
            return "worm " + std::to_string(detail + 1) + " is taken";
        case RefuseReason::kWormNotInPlay:
            return "worm " + std::to_string(detail + 1) + " is not in play";
        case RefuseReason::kNoFreeWorm:
            return "not enough free worms";
    }
    return "refused";
}

void Protocol::send(PeerId peer, const Message& message, Channel channel) {
    // The extra kTagBytes matter: a message may fill kMaxMessageBytes, and its tag goes right
    // behind it.
    std::uint8_t bytes[kMaxMessageBytes + kTagBytes];
    std::size_t size = encode_message(message, bytes);
    // A peer without a key gets the bare message. Both ends must agree on when a key starts to
    // count, or the receiver takes the tag for excess bytes or misses it.
    if (const Key* key = key_for(peer)) {
        seal(*key, side(), bytes, size, bytes + size);
        size += kTagBytes;
    }
    transport_->send(peer, channel, bytes, size);
}

bool Protocol::decode(const TransportEvent& event, Message* message) {
    std::size_t size = event.bytes.size();
    if (const Key* key = key_for(event.peer)) {
        // A tag is checked as the other side's, so one made by this side does not pass.
        const Side from = side() == Side::kHost ? Side::kJoiner : Side::kHost;
        // The length is tested first because size - kTagBytes would wrap around on a shorter
        // packet. The tag is checked before decoding, so unauthenticated bytes of a keyed peer
        // never reach decode_message.
        if (size < kTagBytes || !seal_matches(*key, from, event.bytes.data(), size - kTagBytes,
                                              event.bytes.data() + size - kTagBytes)) {
            ++drops_.forged;
            return false;
        }
        // The decoder allows nothing after the fields, so the tag must be taken off the size.
        size -= kTagBytes;
    }
    switch (decode_message(event.bytes.data(), size, message)) {
        case DecodeResult::kOversized:
            ++drops_.oversized;
            return false;
        case DecodeResult::kMalformed:
            ++drops_.malformed;
            return false;
        case DecodeResult::kOk:
            break;
    }
    return true;
}

bool Protocol::waiting_long(double now_ms) const {
    // waiting_frame_ is negative while no frame is missing, so this holds only for a frame asked
    // for and still absent after kResendMs.
    return started_ && end_ == GameEnd::kNone && waiting_frame_ >= 0 &&
           now_ms - wait_started_ms_ >= kResendMs;
}

// Frames before the first keys can arrive are empty on every machine.
void Protocol::prefill_records() {
    // With a delay of 3, frames 0 to 2 are made here and the first typed keys count in frame 3. If
    // the game ends in frame 1, that record carries the end and frame 2 is not made.
    for (long frame = 0; frame < game_.input_delay; ++frame) {
        RecordSlot& slot = records_[frame % kRing];
        slot.frame = frame;
        slot.record = FrameRecord();
        slot.record.end = frame == end_frame_;
        slot.complete_ms = now();
        if (slot.record.end) break;
    }
}

std::string Protocol::names(std::uint16_t mask) const {
    std::string text;
    for (const auto& entry : game_.machines) {
        // Bit m stands for machine m, so a mask of 5 names machines 0 and 2, shown as 1 and 3.
        if ((mask >> entry.machine & 1) == 0) continue;
        if (!text.empty()) text += ", ";
        text += describe_machine(entry);
    }
    return text;
}

std::string Protocol::mismatch_text(long frame, std::uint16_t differing) const {
    std::string others;
    int count = 0;
    for (const auto& entry : game_.machines) {
        if ((differing >> entry.machine & 1) == 0) continue;
        // count serves both the commas and the plural: a mask of 6 gives "machines 2, 3".
        if (count++ > 0) others += ", ";
        others += std::to_string(entry.machine + 1);
    }
    return "the game's state differed in frame " + std::to_string(frame) +
           " between machine 1 (the host) and machine" + (count > 1 ? "s " : " ") + others;
}

void Protocol::end_game(GameEnd end, const std::string& message) {
    // The first ending stands; later calls change neither it nor its message.
    if (end_ != GameEnd::kNone) return;
    end_ = end;
    end_message_ = message;
}

FrameState Protocol::take_frame(long frame, FrameRecord* record) {
    if (end_ != GameEnd::kNone) return FrameState::kEnded;
    const RecordSlot& slot = records_[frame % kRing];
    // A slot is shared by frames kRing apart, so the stored number tells whether it holds this
    // frame or another.
    if (slot.frame != frame) {
        // The game may turn out to be over while the frame is missing, so the ending is tested
        // again before a wait is noted.
        check_end();
        if (end_ != GameEnd::kNone) return FrameState::kEnded;
        // The clock starts at the first request only; repeated calls for the same frame must not
        // restart it, or the wait would seem short.
        if (waiting_frame_ != frame) {
            waiting_frame_ = frame;
            wait_started_ms_ = now();
        }
        return FrameState::kWaiting;
    }
    const double now_ms = now();
    // The margin is how long the keys lay ready, or negative for a wait. Keys complete at 100 ms
    // and taken at 110 give 10; a frame first asked for at 100 and taken at 112 gives -12.
    double margin = now_ms - slot.complete_ms;
    ++waits_.frames;
    if (waiting_frame_ == frame) {
        const double waited = now_ms - wait_started_ms_;
        margin = -waited;
        ++waits_.waited;
        waits_.total_ms += waited;
        waits_.longest_ms = std::max(waits_.longest_ms, waited);
    }
    margins_[margin_count_++ % kPacingSamples] = margin;
    waiting_frame_ = -1;
    *record = slot.record;
    // History and played_ are brought up to date before frame_played is called, so that it sees
    // this frame as played.
    add_to_history(frame, slot.record, &history_);
    played_ = frame;
    frame_played();
    return FrameState::kReady;
}

// Works like take_frame but leaves waits_ and the margins alone, so polling does not affect the
// pacing.
FrameState Protocol::poll_frame(long frame, FrameRecord* record) {
    if (end_ != GameEnd::kNone) return FrameState::kEnded;
    const RecordSlot& slot = records_[frame % kRing];
    if (slot.frame != frame) {
        check_end();
        if (end_ != GameEnd::kNone) return FrameState::kEnded;
        // Not a wait of the game's, but the frame is asked for again all the same.
        if (waiting_frame_ != frame) {
            waiting_frame_ = frame;
            wait_started_ms_ = now();
        }
        return FrameState::kWaiting;
    }
    waiting_frame_ = -1;
    *record = slot.record;
    add_to_history(frame, slot.record, &history_);
    played_ = frame;
    frame_played();
    return FrameState::kReady;
}

double Protocol::pacing_delay_ms() const {
    const int count = std::min(margin_count_, kPacingSamples);
    // Too few samples say little, so there is no delay until half the ring is filled.
    if (count < kPacingSamples / 2) return 0;
    double least = margins_[0];
    // The smallest margin decides, not the average, because a single late frame is enough to stall
    // the game.
    for (int i = 1; i < count; ++i) least = std::min(least, margins_[i]);
    return least < kPacingMarginMs ? kPacingStepMs : 0;
}

std::vector<std::string> Protocol::take_notices() {
    std::vector<std::string> notices;
    // The swap empties the member, so each notice is handed out once.
    notices.swap(notices_);
    return notices;
}

}  // namespace netplay
