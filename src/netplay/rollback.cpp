// The rollback engine (see rollback.h).
#include "netplay/rollback.h"

#include <algorithm>
#include <cstring>

namespace netplay {
namespace {

// Merged frames and own keys are kept this many frames: beyond the largest input delay and
// the largest rollback, since either may arrive that far ahead of the frames played.
constexpr long kKeptFrames = 256;

bool inputs_equal(const FrameInput& a, const FrameInput& b) {
    return a.count == b.count && std::memcmp(a.keys, b.keys, a.count) == 0;
}

}  // namespace

int rollback_input_delay_for(double round_trip_ms) {
    if (round_trip_ms <= 30) return 0;
    if (round_trip_ms <= 80) return 1;
    return 2;
}

bool records_equal(const FrameRecord& a, const FrameRecord& b) {
    if (a.end != b.end || a.count != b.count) return false;
    for (int i = 0; i < a.count; ++i) {
        if (a.entries[i].machine != b.entries[i].machine) return false;
        if (!inputs_equal(a.entries[i].input, b.entries[i].input)) return false;
    }
    return true;
}

RollbackEngine::RollbackEngine(RollbackCore* core, std::uint8_t own, long first_frame,
                               int max_rollback)
    : core_(core),
      own_(own),
      max_rollback_(std::max(1, max_rollback)),
      confirmed_(first_frame - 1),
      arrived_through_(first_frame - 1),
      present_(first_frame - 1),
      final_through_(first_frame - 1),
      slots_(static_cast<std::size_t>(max_rollback_ + 2)),
      arrived_(kKeptFrames),
      own_inputs_(kKeptFrames) {}

int RollbackEngine::slot_of(long frame) const {
    return static_cast<int>(frame % static_cast<long>(slots_.size()));
}

const FrameRecord* RollbackEngine::arrived(long frame) const {
    const Arrived& entry = arrived_[static_cast<std::size_t>(frame % kKeptFrames)];
    return entry.frame == frame ? &entry.record : nullptr;
}

FrameRecord RollbackEngine::guess(long frame) const {
    FrameRecord record;
    const Arrived& own = own_inputs_[static_cast<std::size_t>(frame % kKeptFrames)];
    if (own.frame == frame && own.record.count > 0) record = own.record;
    return record;
}

FrameRecord RollbackEngine::keys_to_play(long frame) const {
    const FrameRecord* confirmed = arrived(frame);
    if (confirmed == nullptr) return guess(frame);
    // An end cannot be undone: it is played only after every frame before it is known, and
    // guessed away until then.
    if (confirmed->end && arrived_through_ < frame - 1) return guess(frame);
    return *confirmed;
}

void RollbackEngine::own_input(long frame, const FrameInput& input) {
    if (frame <= present_) return;  // played already: its keys were given before
    Arrived& own = own_inputs_[static_cast<std::size_t>(frame % kKeptFrames)];
    own.frame = frame;
    own.record = FrameRecord();
    if (input.count == 0) return;
    own.record.count = 1;
    own.record.entries[0].machine = own_;
    own.record.entries[0].input = input;
}

void RollbackEngine::confirm(long frame, const FrameRecord& record) {
    if (frame <= confirmed_ || frame > confirmed_ + kKeptFrames) return;
    Arrived& entry = arrived_[static_cast<std::size_t>(frame % kKeptFrames)];
    entry.frame = frame;
    entry.record = record;
    if (frame <= present_ && !records_equal(slots_[slot_of(frame)].played, record)) {
        if (earliest_wrong_ < 0 || frame < earliest_wrong_) earliest_wrong_ = frame;
    }
    while (arrived(arrived_through_ + 1) != nullptr) ++arrived_through_;
    advance_confirmed();
}

bool RollbackEngine::may_play(long frame) const {
    // Frames whose merged keys arrived count as confirmed: a rollback at this frame's stop
    // plays them so before anything else.
    return !ended_ && frame - 1 - arrived_through_ < max_rollback_;
}

void RollbackEngine::keep_stop(long frame) {
    Slot& slot = slots_[slot_of(frame)];
    slot.frame = frame;
    core_->save(slot_of(frame));
    slot.digest = core_->digest();
}

void RollbackEngine::roll_back(long present) {
    const long from = earliest_wrong_;
    earliest_wrong_ = -1;
    core_->load(slot_of(from));
    core_->replaying(true);
    long replayed = 0;
    for (long frame = from; frame < present; ++frame) {
        Slot& slot = slots_[slot_of(frame)];
        slot.played = keys_to_play(frame);
        ++replayed;
        if (!core_->advance(slot.played)) {
            ended_ = true;
            present_ = frame;
            break;
        }
        keep_stop(frame + 1);
    }
    core_->replaying(false);
    ++counts_.rollbacks;
    counts_.replayed += replayed;
    counts_.most_replayed = std::max(counts_.most_replayed, replayed);
}

FrameRecord RollbackEngine::play(long frame) {
    const bool rolled_back = earliest_wrong_ >= 0;
    if (rolled_back) roll_back(frame);  // which keeps the present stop too
    if (ended_) {
        advance_confirmed();
        FrameRecord end;
        end.end = true;
        return end;
    }
    if (!rolled_back) keep_stop(frame);
    Slot& slot = slots_[slot_of(frame)];
    slot.played = keys_to_play(frame);
    present_ = frame;
    ++counts_.frames;
    advance_confirmed();
    return slot.played;
}

void RollbackEngine::count_wait(long frame) {
    if (frame == last_waited_) return;
    last_waited_ = frame;
    ++counts_.waited;
}

void RollbackEngine::advance_confirmed() {
    // A played frame is confirmed once its merged keys arrived and nothing before it, nor
    // itself, was played with other keys.
    for (;;) {
        const long next = confirmed_ + 1;
        if (next > present_ || arrived(next) == nullptr) break;
        if (earliest_wrong_ >= 0 && earliest_wrong_ <= next) break;
        if (!records_equal(slots_[slot_of(next)].played, *arrived(next))) {
            earliest_wrong_ = next;  // an end guessed away
            break;
        }
        confirmed_ = next;
    }
    const long last_final = std::min(confirmed_ + 1, present_);
    while (final_through_ < last_final) {
        const long frame = ++final_through_;
        const Slot& slot = slots_[slot_of(frame)];
        core_->stop_final(slot_of(frame), frame, slot.digest);
    }
}

}  // namespace netplay
