// The frame driver of a game across machines (see frame_driver.h).
#include "netplay/frame_driver.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "game/core.h"
#include "game/save_state.h"
#include "netplay/digests.h"
#include "netplay/headless_netplay.h"
#include "netplay/key_history.h"
#include "platform/hooks.h"
#include "platform/platform.h"

namespace netplay {
namespace {

constexpr std::uint8_t kEscapeCode = 27;
// How long a rollback machine that must wait sleeps between two looks at the session.
constexpr auto kRollbackWaitStep = std::chrono::microseconds(500);
// A rollback machine that waited for the others catches up with its schedule by this many
// frames at most, so that the machines stay as far apart in time as they started and one
// machine's wait does not become every other machine's.
constexpr int kRollbackCatchUpFrames = 8;

double ms_between(std::chrono::steady_clock::time_point from,
                  std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The processor time of the calling thread: what a frame costs on one core, whatever else
// the machine runs.
double thread_processor_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace

// The running game as the rollback engine sees it: its save states kept in buffers that are
// written again and again (no allocation once each has grown to a state's size), frames
// played on through any score screen, and final stops' digests sent to the host.
class GameCore : public RollbackCore {
  public:
    GameCore(Session* session, const DriverHooks* hooks, int slots)
        : session_(session), hooks_(hooks), states_(static_cast<std::size_t>(slots)) {}

    void save(int slot) override {
        if (!game::save_state(&states_[static_cast<std::size_t>(slot)], &problem_)) failed_ = true;
        if (hooks_->kept_stop) hooks_->kept_stop(slot);
    }

    void load(int slot) override {
        const std::vector<std::uint8_t>& state = states_[static_cast<std::size_t>(slot)];
        if (!game::load_state(state.data(), state.size(), &problem_)) failed_ = true;
        if (hooks_->loaded_stop) hooks_->loaded_stop(slot);
    }

    bool advance(const FrameRecord& record) override {
        if (record.end) {
            keys_.assign(1, kEscapeCode);
        } else {
            merged_keys(record, &keys_);
        }
        if (hooks_->type_keys) hooks_->type_keys(keys_);
        do {
            if (const unsigned ms = game::wait_ms()) platform::delay(ms);
            game::advance();
        } while (game::core.screen == game::Screen::kScoreScreen);
        return game::core.screen != game::Screen::kEnded;
    }

    std::uint64_t digest() override { return state_digest(); }

    void replaying(bool on) override { hooks::set_fast_forward(on); }

    void stop_final(int slot, long frame, std::uint64_t digest) override {
        session_->send_digest(frame, digest);
        if (hooks_->final_stop) hooks_->final_stop(slot, frame);
    }

    // A state that could not be saved or loaded: the game cannot be corrected any more.
    bool failed() const { return failed_; }
    const std::string& problem() const { return problem_; }

  private:
    Session* session_;
    const DriverHooks* hooks_;
    std::vector<std::vector<std::uint8_t>> states_;
    std::vector<std::uint8_t> keys_;
    std::string problem_;
    bool failed_ = false;
};

FrameDriver::FrameDriver(Session* session, const GameStart& game, std::uint8_t local_worms,
                         DriverHooks hooks, std::string game_argument, std::string mismatch_path,
                         int max_rollback)
    : session_(session),
      game_(game),
      local_worms_(local_worms),
      hooks_(std::move(hooks)),
      game_argument_(std::move(game_argument)),
      mismatch_path_(std::move(mismatch_path)),
      due_(std::chrono::steady_clock::now()) {
    if (max_rollback <= 0) return;
    core_ = std::make_unique<GameCore>(session_, &hooks_, max_rollback + 2);
    engine_ = std::make_unique<RollbackEngine>(core_.get(), game_.you, 1, max_rollback);
}

FrameDriver::~FrameDriver() = default;

void FrameDriver::title_screen() {
    if (local_worms_ != 0) session_->send_input(game_.input_delay, FrameInput());
}

void FrameDriver::play(long frame, const FrameInput& input, bool escape,
                       std::vector<std::uint8_t>* typed) {
    typed->clear();
    if (left_) {
        typed->assign(1, kEscapeCode);
        return;
    }
    if (session_->state_wanted()) give_state(frame);
    const int delay = game_.input_delay;
    if (escape && !session_->is_host()) {
        // A joiner's Escape: it leaves now, its keys of the coming frames are already out.
        session_->end_at(frame + delay);
        hooks_.say("leaving the game in frame " + std::to_string(frame));
        left_ = true;
        typed->assign(1, kEscapeCode);
        return;
    }
    if (escape) session_->end_at(frame + delay);
    if (local_worms_ != 0) session_->send_input(frame + delay, input);
    if (engine_ != nullptr) {
        if (local_worms_ != 0) engine_->own_input(frame + delay, input);
        return play_rolling_back(frame, typed);
    }
    play_lockstep(frame, typed);
}

void FrameDriver::play_lockstep(long frame, std::vector<std::uint8_t>* typed) {
    session_->send_digest(frame, state_digest());
    bool told = false;
    double waited_ms = 0;
    for (;;) {
        FrameRecord record;
        const FrameState state = session_->wait_for_frame(frame, hooks_.wait_step_ms, &record);
        tell_notices();
        if (state == FrameState::kEnded) return end_early(typed);
        if (state == FrameState::kReady) {
            if (told && hooks_.wait_over) hooks_.wait_over();
            if (record.end)
                typed->assign(1, kEscapeCode);
            else
                merged_keys(record, typed);
            if (hooks_.real_time) pace(session_->pacing_delay_ms(), 1);
            return;
        }
        if (hooks_.while_waiting) hooks_.while_waiting();
        waited_ms += hooks_.wait_step_ms;
        if (!told && waited_ms >= kWaitNoticeMs) {
            if (hooks_.waiting_long) hooks_.waiting_long(frame, session_->waiting_for(frame));
            told = true;
        }
    }
}

void FrameDriver::play_rolling_back(long frame, std::vector<std::uint8_t>* typed) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point started = Clock::now();
    bool told = false;
    for (;;) {
        const bool going_on = take_merged_frames();
        tell_notices();
        if (!going_on) return end_early(typed);
        if (engine_->may_play(frame)) break;
        // More frames ahead of the last confirmed one than a rollback may undo.
        engine_->count_wait(frame);
        if (hooks_.while_waiting) hooks_.while_waiting();
        std::this_thread::sleep_for(kRollbackWaitStep);
        if (!told && ms_between(started, Clock::now()) >= kWaitNoticeMs) {
            if (hooks_.waiting_long) hooks_.waiting_long(frame, session_->waiting_for(frame));
            told = true;
        }
    }
    const double waited_ms = ms_between(started, Clock::now());
    if (engine_->counts().waited > waits_.waited) {
        waits_.waited = engine_->counts().waited;
        waits_.total_ms += waited_ms;
        waits_.longest_ms = std::max(waits_.longest_ms, waited_ms);
    }
    if (told && hooks_.wait_over) hooks_.wait_over();
    const Clock::time_point playing = Clock::now();
    const double playing_cpu_ms = thread_processor_ms();
    const FrameRecord record = engine_->play(frame);
    longest_play_ms_ = std::max(longest_play_ms_, ms_between(playing, Clock::now()));
    longest_play_cpu_ms_ = std::max(longest_play_cpu_ms_, thread_processor_ms() - playing_cpu_ms);
    ++waits_.frames;
    if (core_->failed()) {
        hooks_.say("rollback failed: " + core_->problem());
        status_ = kStatusNetplayEnded;
        left_ = true;
        typed->assign(1, kEscapeCode);
        return;
    }
    if (record.end) {
        typed->assign(1, kEscapeCode);
    } else {
        merged_keys(record, typed);
    }
    if (hooks_.real_time) pace(0, kRollbackCatchUpFrames);
}

bool FrameDriver::take_merged_frames() {
    FrameRecord record;
    for (;;) {
        const FrameState state = session_->poll_frame(next_merged_, &record);
        if (state == FrameState::kEnded) return false;
        if (state == FrameState::kWaiting) return true;
        engine_->confirm(next_merged_++, record);
    }
}

// Frames due at 70 a second (longer_ms more, when lockstep's session says this machine runs
// ahead). A machine that fell behind its schedule by up to catch_up frames plays on without
// sleeping until it is on time again; beyond that, the schedule starts afresh from now.
void FrameDriver::pace(double longer_ms, int catch_up) {
    using Clock = std::chrono::steady_clock;
    due_ += std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double, std::milli>(kFrameMs + longer_ms));
    const Clock::time_point now = Clock::now();
    if (ms_between(due_, now) >= catch_up * kFrameMs) due_ = now;
    std::this_thread::sleep_until(due_);
}

WaitCounts FrameDriver::waits() const {
    return engine_ != nullptr ? waits_ : session_->waits();
}

RollbackCounts FrameDriver::rollback_counts() const {
    return engine_ != nullptr ? engine_->counts() : RollbackCounts();
}

std::string FrameDriver::rollback_line() const {
    const RollbackCounts counts = rollback_counts();
    const double seconds = static_cast<double>(counts.frames) * kFrameMs / 1000;
    const double mean = counts.rollbacks > 0 ? static_cast<double>(counts.replayed) /
                                                   static_cast<double>(counts.rollbacks)
                                             : 0;
    char line[320];
    std::snprintf(
        line, sizeof line,
        "rollback: %ld rollbacks (%.2f a second), %ld frames played again (%.2f a "
        "rollback, at most %ld), the longest frame's rollback %.2f ms of processor "
        "time (%.2f ms of the wall clock)",
        counts.rollbacks, seconds > 0 ? static_cast<double>(counts.rollbacks) / seconds : 0,
        counts.replayed, mean, counts.most_replayed, longest_play_cpu_ms_, longest_play_ms_);
    return line;
}

int FrameDriver::finish(int catch_up_ms) {
    session_->finish(catch_up_ms);
    tell_notices();
    if (session_->game_end() == GameEnd::kMismatch && status_ == 0) {
        hooks_.say(session_->end_message());
        write_mismatch_keys();
        status_ = kStatusNetplayEnded;
    }
    return status_;
}

// The host's state for a machine joining the game begun, taken before this frame's keys.
// Under rollback the game now may rest on keys guessed, not confirmed, so none is given and
// the machine is refused.
void FrameDriver::give_state(long frame) {
    std::vector<std::uint8_t> state;
    std::string error;
    if (engine_ != nullptr) {
        hooks_.say(
            "a machine joining the game begun is refused: under rollback this machine "
            "has no confirmed state to give it");
    } else if (!game::save_state(&state, &error)) {
        hooks_.say("a machine joining cannot have the game's state: " + error);
        state.clear();
    }
    session_->give_state(frame, state);
}

void FrameDriver::tell_notices() {
    for (const auto& notice : session_->take_notices()) hooks_.say(notice);
}

void FrameDriver::write_mismatch_keys() {
    const long frame = session_->mismatch_frame();
    const std::string comment =
        "The merged keys of a game across machines whose states differed in frame " +
        std::to_string(frame) + ".\nReplay: tarvelix-headless " + game_argument_ +
        " --keys FILE --frames " + std::to_string(frame);
    std::string error;
    if (write_history(session_->history(), comment, mismatch_path_, &error)) {
        hooks_.say("the merged keys so far are in " + mismatch_path_);
    } else {
        hooks_.say(error);
    }
}

void FrameDriver::end_early(std::vector<std::uint8_t>* typed) {
    hooks_.say(session_->end_message());
    if (session_->game_end() == GameEnd::kMismatch) write_mismatch_keys();
    status_ = kStatusNetplayEnded;
    left_ = true;
    typed->assign(1, kEscapeCode);
}

}  // namespace netplay
