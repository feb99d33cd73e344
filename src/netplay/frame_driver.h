// One machine's part in each frame of a game across machines, once it has begun, for every
// front end that plays one (the window and tarvelix-headless): its keys sent for the frame the
// input delay ahead, its state's digest, the merged keys of the frame (awaited in lockstep,
// guessed and corrected by rollback), and the game's end, early or not. The front end gives
// the keys and is told what to type.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "netplay/lockstep.h"
#include "netplay/rollback.h"
#include "netplay/session.h"

namespace netplay {

// How a front end takes part while the driver works: its messages, and what it does while a
// frame is awaited.
struct DriverHooks {
    std::function<void(const std::string& message)> say;
    // Between two looks at the network while a frame is awaited (the window keeps serving).
    std::function<void()> while_waiting;
    // Once a frame has been awaited for kWaitNoticeMs: whom it waits for.
    std::function<void(long frame, const std::string& waiting_for)> waiting_long;
    // After a frame has been awaited: the wait is over.
    std::function<void()> wait_over;
    int wait_step_ms = 100;

    // Rollback only. Types keys into the game's keyboard buffer (for frames played again).
    std::function<void(const std::vector<std::uint8_t>& keys)> type_keys;
    // The game stands at a frame's stop and its state was kept in `slot`: what the front end
    // keeps of the stop (the trace's rows) goes there too.
    std::function<void(int slot)> kept_stop;
    // The state kept in `slot` was loaded: what the front end kept of the stop comes back.
    std::function<void(int slot)> loaded_stop;
    // The stop kept in `slot` is final: the front end writes what it kept of it.
    std::function<void(int slot, long frame)> final_stop;
    // Frames at 70 a second on the wall clock (a front end without a clock of its own).
    bool real_time = false;
};

class GameCore;

class FrameDriver {
  public:
    // game_argument and mismatch_path: for the merged keys written when the machines' states
    // differ, and the command that replays them.
    // max_rollback: 0 for lockstep, else how many frames rollback may play ahead.
    FrameDriver(Session* session, const GameStart& game, std::uint8_t local_worms,
                DriverHooks hooks, std::string game_argument, std::string mismatch_path,
                int max_rollback = 0);
    ~FrameDriver();

    // The title screen's frame: no keys travel (every machine drops them), but a player's
    // empty input for the frame the input delay ahead does.
    void title_screen();

    // Frame `frame` (1 on): this machine's keys (travelling_keys' input) and whether its
    // Escape was pressed; fills `typed` with the keys to type now: the frame's merged keys,
    // or Escape alone when the game ends here for this machine.
    void play(long frame, const FrameInput& input, bool escape, std::vector<std::uint8_t>* typed);

    // Lets the other machines finish and says how the game ended; the status to exit with: 0,
    // or kStatusNetplayEnded when the game ended early or the states differed.
    int finish(int catch_up_ms);

    // Whether this machine has left the game (its Escape as a joiner, or an early end).
    bool left() const { return left_; }

    bool rollback() const { return engine_ != nullptr; }
    // The frames played and waited for (in lockstep the session's).
    WaitCounts waits() const;
    RollbackCounts rollback_counts() const;
    // The longest a frame's rollback and keeping of its state took, in milliseconds of the
    // wall clock and of the game thread's processor time.
    double longest_play_ms() const { return longest_play_ms_; }
    double longest_play_cpu_ms() const { return longest_play_cpu_ms_; }
    // What rollback cost, said at the end: its loads and frames played again, and the longest
    // a frame's took.
    std::string rollback_line() const;

  private:
    void play_lockstep(long frame, std::vector<std::uint8_t>* typed);
    void play_rolling_back(long frame, std::vector<std::uint8_t>* typed);
    bool take_merged_frames();
    void pace(double longer_ms, int catch_up);
    void give_state(long frame);
    void tell_notices();
    void write_mismatch_keys();
    void end_early(std::vector<std::uint8_t>* typed);

    Session* session_;
    GameStart game_;
    std::uint8_t local_worms_;
    DriverHooks hooks_;
    std::string game_argument_;
    std::string mismatch_path_;
    bool left_ = false;
    int status_ = 0;
    std::unique_ptr<GameCore> core_;
    std::unique_ptr<RollbackEngine> engine_;
    // The next merged frame to take from the session; the title screen's frame 0 has no keys
    // that the game reads, and the session counts it played.
    long next_merged_ = 1;
    WaitCounts waits_;
    double longest_play_ms_ = 0;
    double longest_play_cpu_ms_ = 0;
    std::chrono::steady_clock::time_point due_;
};

}  // namespace netplay
