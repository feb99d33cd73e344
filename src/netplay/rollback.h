// Rollback: a machine plays its own keys at once (after the input delay) and guesses that the
// other machines typed nothing; when a frame's merged keys arrive from the host and differ
// from what it played, it loads the state it kept of that frame and plays the frames since
// again, unseen, up to the present. Pure logic over a small interface to the core, so that
// late, early and out-of-order keys are tested fast and without a network.
//
// Frame f's stop is where the core is about to read frame f's keys; the state kept for f is
// the state at that stop, and its digest is final once every frame before f is confirmed
// (its merged keys known and played).
#pragma once

#include <cstdint>
#include <vector>

#include "netplay/messages.h"

namespace netplay {

constexpr int kDefaultMaxRollback = 10;
constexpr int kMaxRollbackLimit = 60;  // frames, as many as the largest input delay
constexpr int kMaxRollbackDelay = 2;   // the largest input delay of rollback

// The input delay of rollback for a round trip: 0 frames up to 30 ms, 1 up to 80 ms, else 2.
int rollback_input_delay_for(double round_trip_ms);

// What the engine asks of the core. Slots number the states kept, 0 to slot_count - 1; a
// slot is written again many times, so a core keeps its buffers.
class RollbackCore {
  public:
    virtual ~RollbackCore() = default;
    virtual void save(int slot) = 0;
    virtual void load(int slot) = 0;
    // Types the frame's keys and plays on to the next frame's stop; false once the game
    // ended (the frame's Escape).
    virtual bool advance(const FrameRecord& record) = 0;
    virtual std::uint64_t digest() = 0;
    // Frames played again unseen: nothing shown, paced or heard between on and off.
    virtual void replaying(bool on) = 0;
    // The stop of `frame`, kept in `slot`, is final: every frame before it is confirmed, and
    // digest is its state's, for the machines to compare.
    virtual void stop_final(int slot, long frame, std::uint64_t digest) = 0;
};

struct RollbackCounts {
    long frames = 0;         // frames played at the present
    long waited = 0;         // frames that waited for the slowest machine
    long rollbacks = 0;      // loads of a kept state
    long replayed = 0;       // frames played again
    long most_replayed = 0;  // the most in one rollback
};

class RollbackEngine {
  public:
    // own: this machine's number; first_frame: the first frame played (the frames before it
    // count as confirmed); max_rollback: how far the present may run ahead of the last
    // confirmed frame.
    RollbackEngine(RollbackCore* core, std::uint8_t own, long first_frame, int max_rollback);

    // This machine's keys for `frame` (its own part of the frame's merged keys).
    void own_input(long frame, const FrameInput& input);
    // The merged keys of `frame` from the host; frames may come in any order and again.
    void confirm(long frame, const FrameRecord& record);

    // Whether the present frame may be played now, or must wait for older frames.
    bool may_play(long frame) const;
    // At the present frame's stop: rolls back if a confirmed frame differs from what was
    // played, keeps the stop's state, and gives the keys to type for the frame (confirmed or
    // guessed). The present must be one after the last played, and may_play.
    FrameRecord play(long frame);
    // The frame was awaited (counted once per frame).
    void count_wait(long frame);

    long confirmed() const { return confirmed_; }
    bool ended() const { return ended_; }
    RollbackCounts counts() const { return counts_; }
    int slot_count() const { return static_cast<int>(slots_.size()); }

  private:
    struct Slot {
        long frame = -1;
        FrameRecord played;
        std::uint64_t digest = 0;
    };
    struct Arrived {
        long frame = -1;
        FrameRecord record;
    };

    int slot_of(long frame) const;
    const FrameRecord* arrived(long frame) const;
    FrameRecord guess(long frame) const;
    FrameRecord keys_to_play(long frame) const;
    void keep_stop(long frame);
    void roll_back(long present);
    void advance_confirmed();

    RollbackCore* core_;
    std::uint8_t own_;
    int max_rollback_;
    long confirmed_;            // every frame up to this one is confirmed and played so
    long arrived_through_;      // every frame up to this one has its merged keys
    long present_ = -1;         // the last frame played at the present
    long earliest_wrong_ = -1;  // the first played frame whose merged keys differ
    long final_through_;        // the last stop told final
    long last_waited_ = -1;
    bool ended_ = false;
    std::vector<Slot> slots_;
    std::vector<Arrived> arrived_;
    std::vector<Arrived> own_inputs_;
    RollbackCounts counts_;
};

// Whether two frames hold the same keys, machine by machine, and the same end.
bool records_equal(const FrameRecord& a, const FrameRecord& b);

}  // namespace netplay
