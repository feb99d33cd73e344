// The frame driver of a game across machines (see frame_driver.h).
#include "netplay/frame_driver.h"

#include <utility>

#include "netplay/digests.h"
#include "netplay/headless_netplay.h"
#include "netplay/key_history.h"

namespace netplay {
namespace {

constexpr std::uint8_t kEscapeCode = 27;

}  // namespace

FrameDriver::FrameDriver(Session* session, const GameStart& game, std::uint8_t local_worms,
                         DriverHooks hooks, std::string game_argument, std::string mismatch_path)
    : session_(session),
      game_(game),
      local_worms_(local_worms),
      hooks_(std::move(hooks)),
      game_argument_(std::move(game_argument)),
      mismatch_path_(std::move(mismatch_path)) {}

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
