// A netplay session: one machine's part in a game across machines, the protocol of
// protocol.h run on ENet with the real clock. A thread of the session's own keeps the
// connections served while the game runs; every call below may be made from the game's
// thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "netplay/protocol.h"

namespace netplay {

class Session {
  public:
    // Opens the host's port. Null with a message when it cannot.
    static std::unique_ptr<Session> host(const HostSettings& settings, std::string* error);
    // Reaches the host and is let in (or refused). Null with a message when not let in.
    static std::unique_ptr<Session> join(const JoinSettings& settings, std::string* error);
    ~Session();

    bool is_host() const;
    std::uint16_t port() const;  // the port the host listens on

    // The lobby: the machines in it so far, the host first, then the joiners in join order
    // (numbered by that order).
    std::vector<MachineEntry> lobby() const;
    // Host: waits until `joiners` machines have joined and their round trips are measured,
    // or timeout_ms passed; whether they have.
    bool wait_for_joiners(int joiners, int timeout_ms);
    // Host: the worst round trip measured to a joiner, in milliseconds (0 without any).
    double round_trip_ms() const;
    // Host: the game begins; fixes the input delay and tells every joiner.
    GameStart start();
    // Host: whether a machine that joins the game begun waits for a state of the game, and
    // the state, taken at the stop before `frame` reads its keys (see HostProtocol).
    bool state_wanted() const;
    void give_state(long frame, const std::vector<std::uint8_t>& state);
    // Joiner: waits for the host's start. False when the host went away (with a message)
    // or timeout_ms passed (error left empty).
    bool wait_for_start(GameStart* start, int timeout_ms, std::string* error);

    // This machine's keys for `frame` (typed input_delay frames earlier), once per frame, in
    // rising frame order from the first frame after the delay.
    void send_input(long frame, const FrameInput& input);
    // Host: the game ends in `frame` on every machine (the host's Escape, input_delay frames
    // after it was typed). Joiner: this machine sends no keys from `frame` on and goes.
    void end_at(long frame);
    // The digest of this machine's state in `frame`.
    void send_digest(long frame, std::uint64_t digest);
    // The merged keys of `frame` as every machine plays them, waiting up to timeout_ms.
    // kEnded once the game ended early (see game_end); frames come in rising order.
    FrameState wait_for_frame(long frame, int timeout_ms, FrameRecord* record);
    // The merged keys of `frame` if they are there, without waiting and without counting a
    // wait (rollback plays on without them); frames come in rising order.
    FrameState poll_frame(long frame, FrameRecord* record);
    // Whom the game waits for in `frame`: "machine 3", "machines 2, 3" or "the host".
    std::string waiting_for(long frame) const;
    // A frame this long in milliseconds beyond the usual keeps this machine from running
    // ahead of the others (0 when it does not).
    double pacing_delay_ms() const;

    GameEnd game_end() const;
    std::string end_message() const;  // what ended the game early, for the players
    // Things to tell the players since the last call: machines that left, mostly.
    std::vector<std::string> take_notices();

    KeyHistory history() const;  // the merged keys of the frames played so far
    DropCounts drops() const;
    WaitCounts waits() const;
    long mismatch_frame() const;  // the frame whose states differed, or -1

    // Ends this machine's part: the host first lets the joiners catch up with the frames
    // played (at most timeout_ms), then everyone says goodbye. Called once; the session
    // does nothing afterwards.
    void finish(int timeout_ms);

    struct State;

  private:
    explicit Session(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace netplay
