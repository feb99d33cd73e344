// The netplay protocol without I/O: the host's part and the joiner's part as state machines
// that are given transport events and the time, and answer with datagrams through the
// transport and with what the game asks for (merged frames, the lobby, the game's end).
// Machines meet in a star: joiners talk to the host only; the host gathers every machine's
// keys for each frame and sends the merged frame to all, so that every machine plays the
// frames the host decided, and a machine that leaves or falls silent leaves at the same
// frame everywhere.
//
// Nothing here waits or reads a clock of its own: the session (session.h) runs it on ENet
// with the real clock, the tests on a simulated network with a clock stepped by hand. What a
// frame driver needs is the same for every mode of play: this machine's keys for a frame in
// (send_input), the confirmed merged keys of each frame out (take_frame), the digests of the
// game's state in (send_digest).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "netplay/key_history.h"
#include "netplay/messages.h"
#include "netplay/password.h"
#include "netplay/transport.h"

namespace netplay {

constexpr double kSilenceLimitMs = 5000;  // a peer unheard this long is lost
constexpr double kNoKeysLimitMs = 5000;   // a player whose keys the game waits for this long goes
constexpr double kFirstKeysLimitMs = 30000;  // the same for a machine's first keys
constexpr long kFirstKeysFrames = 70;        // its first frames: a second of play
constexpr double kWaitNoticeMs = 500;        // waits longer than this name whom they wait for
constexpr double kPendingLimitMs = 2000;     // a connection must say a good hello within this
constexpr int kMaxPending = 4;               // connections that have not yet said their hello
constexpr double kRoundTripCeilingMs = 500;  // a longer round trip counts as this long
constexpr double kRejoinLimitMs = 30000;     // a player dropped may come back this long after
constexpr double kKeepAliveMs = 200;         // a peer sent nothing this long is sent a word
// A machine whose game waits this long for a frame asks for what it lacks, and asks again as
// often while it still lacks it: a gap that the copies of recent frames missed then costs a
// round trip or two.
constexpr double kResendMs = 15;

struct HostSettings {
    std::uint16_t port = 0;  // 0: a free port, see Session::port
    bool loopback = false;   // listen on 127.0.0.1 only (for a relay's transport)
    int mode = 0;            // display mode 0 to 3
    int players = 2;         // worms in play, 2 to 8
    std::uint8_t worms = 1;  // the host's own worms (bit n: worm n)
    long end_frame = -1;     // the frame whose Escape ends the game, or -1
    int input_delay = -1;    // frames; -1: chosen from the round trip at the start
    bool rollback = false;   // the delay chosen for rollback (0 to 2 frames) or lockstep
    Password password;       // joiners must prove it when set
    std::uint64_t data_digest = 0;
};

struct JoinSettings {
    std::string host;
    std::uint16_t port = 0;
    Role role = Role::kPlayer;
    std::uint8_t worms = 0;  // the worms asked for; 0: the next free ones
    int local_players = 1;   // how many, when worms is 0
    Password password;       // when set, the host must prove it too
    std::uint64_t data_digest = 0;
    int timeout_ms = 10000;  // for reaching the host and being let in
};

// What every machine knows when the game starts.
struct GameStart {
    int mode = 0;
    int players = 2;
    long end_frame = -1;
    int input_delay = 1;
    std::uint8_t you = 0;                // this machine's number (the host is 0)
    std::vector<MachineEntry> machines;  // the host first, then the joiners in join order
    // A machine that joins a game begun (a watcher, or a player dropped that comes back)
    // plays from first_frame on, from this state of the game before that frame's keys.
    long first_frame = 0;
    std::vector<std::uint8_t> state;
};

enum class GameEnd {
    kNone,
    kHostLeft,        // the host went away before the game's end
    kMismatch,        // the machines' states differed
    kDropped,         // the host dropped this machine
    kConnectionLost,  // nothing was heard from the host for kSilenceLimitMs
};

enum class FrameState { kReady, kWaiting, kEnded };

// Messages that were dropped, by why.
struct DropCounts {
    long malformed = 0;     // did not decode, or broke a rule of its type
    long oversized = 0;     // longer than any message
    long out_of_order = 0;  // not expected from that peer then, or for frames out of reach
    long replayed = 0;      // for frames already had, with other keys, or sent again
    long forged = 0;        // answers to pings never sent
    long pending = 0;       // connections turned away or timed out before a good hello
    long guesses = 0;       // wrong passwords, and joins turned away while their address waits
};

struct WaitCounts {
    long frames = 0;  // frames played
    long waited = 0;  // frames whose keys were not there when the game asked
    double longest_ms = 0;
    double total_ms = 0;
};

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

constexpr long kRing = 256;  // frames kept in flight; above twice the largest delay
constexpr int kPacingSamples = 32;
constexpr int kRoundTrips = 8;  // the last round trips kept per joiner

// Why a connection was closed, in the transport's disconnect reason.
constexpr std::uint32_t kByeGameOver = 1;
constexpr std::uint32_t kByeDropped = 2;
constexpr std::uint32_t kByeRefused = 3;
constexpr std::uint32_t kByeLeaving = 4;

// What the host's and the joiner's parts share: the frames as this machine plays them and
// what it counted of them, the game's end, and the notices for the players.
class Protocol {
  public:
    Protocol(Transport* transport, const Clock* clock) : transport_(transport), clock_(clock) {}
    virtual ~Protocol() = default;
    Protocol(const Protocol&) = delete;
    Protocol& operator=(const Protocol&) = delete;

    virtual bool is_host() const = 0;
    virtual void on_event(const TransportEvent& event) = 0;
    // What is due at the clock's time: pings, keep-alives, requests again, silent peers.
    virtual void on_timer() = 0;
    virtual std::vector<MachineEntry> lobby() const = 0;
    // See Session for these four.
    virtual void send_input(long frame, const FrameInput& input) = 0;
    virtual void end_at(long frame) = 0;
    virtual void send_digest(long frame, std::uint64_t digest) = 0;
    virtual std::string waiting_for(long frame) const = 0;

    // The merged keys of `frame` once they are there (frames in rising order), kWaiting
    // before, kEnded once the game ended early.
    FrameState take_frame(long frame, FrameRecord* record);
    // The same without counting a wait or its pacing (rollback plays on without the keys).
    FrameState poll_frame(long frame, FrameRecord* record);
    double pacing_delay_ms() const;

    bool started() const { return started_; }
    const GameStart& game() const { return game_; }
    GameEnd game_end() const { return end_; }
    const std::string& end_message() const { return end_message_; }
    std::vector<std::string> take_notices();
    const KeyHistory& history() const { return history_; }
    const DropCounts& drops() const { return drops_; }
    const WaitCounts& waits() const { return waits_; }
    long mismatch_frame() const { return mismatch_frame_; }
    long played() const { return played_; }

  protected:
    // Called when take_frame hands out a frame (the host merges further then).
    virtual void frame_played() {}
    // Called while take_frame finds nothing: whether the game ended meanwhile.
    virtual void check_end() {}

    double now() const { return clock_->now_ms(); }
    // Sends a message, with its tag when the connection to peer is authenticated.
    void send(PeerId peer, const Message& message, Channel channel);
    // Decodes a received datagram, counting the ones that do not decode and, on an
    // authenticated connection, the ones without a good tag.
    bool decode(const TransportEvent& event, Message* message);
    // The connection's key once the join proved the password, else null.
    virtual const Key* key_for(PeerId peer) const = 0;
    virtual Side side() const = 0;
    bool waiting_long(double now_ms) const;
    void prefill_records();
    std::string names(std::uint16_t mask) const;
    std::string mismatch_text(long frame, std::uint16_t differing) const;
    void end_game(GameEnd end, const std::string& message);

    Transport* transport_;
    const Clock* clock_;
    bool started_ = false;
    GameStart game_;
    long end_frame_ = -1;
    RecordSlot records_[kRing];
    long played_ = 0;
    KeyHistory history_;
    DropCounts drops_;
    WaitCounts waits_;
    double margins_[kPacingSamples] = {};
    int margin_count_ = 0;
    long waiting_frame_ = -1;
    double wait_started_ms_ = 0;
    GameEnd end_ = GameEnd::kNone;
    std::string end_message_;
    long mismatch_frame_ = -1;
    std::vector<std::string> notices_;
};

class HostProtocol : public Protocol {
  public:
    HostProtocol(const HostSettings& settings, Transport* transport, const Clock* clock);
    ~HostProtocol() override;

    bool is_host() const override { return true; }
    void on_event(const TransportEvent& event) override;
    void on_timer() override;
    std::vector<MachineEntry> lobby() const override;
    void send_input(long frame, const FrameInput& input) override;
    void end_at(long frame) override;
    void send_digest(long frame, std::uint64_t digest) override;
    std::string waiting_for(long frame) const override;

    // How many joiners are in the lobby, and whether each has kRoundTripsToStart round trips.
    int joiners() const;
    bool joiners_measured() const;
    // The worst round trip measured to a joiner, in milliseconds (0 without any).
    double round_trip_ms() const;
    // The game begins: fixes the input delay and tells every joiner.
    GameStart start();
    // Whether every joiner still playing has sent its digest of the last frame played.
    bool joiners_caught_up() const;
    // Whether a machine joining the game begun waits for a state of the game, which the
    // frame driver gives at the stop before frame `frame` reads its keys (an empty state:
    // none can be had, and the machine is refused).
    bool state_wanted() const;
    void give_state(long frame, const std::vector<std::uint8_t>& state);
    // Says goodbye to every connection; all_gone once they went.
    void say_goodbye();
    bool all_gone() const;

    struct Connection;
    struct MachineState;

  private:
    void refuse(Connection* c, RefuseReason reason, std::uint8_t detail);
    void on_connect(PeerId peer);
    void evict_oldest_pending();
    void receive(Connection* c, const Message& m);
    void hello(Connection* c, const Message& hello);
    void late_hello(Connection* c, const Message& hello);
    MachineState* rejoinable(std::uint8_t worms);
    int free_machine_number() const;
    void welcome(Connection* c, const Message& hello, const MachineEntry& entry);
    void send_state(Connection* c, long frame, const std::vector<std::uint8_t>& state);
    void input(Connection* c, const Message& input);
    void digests(Connection* c, const Message& digests);
    void pong(Connection* c, std::uint32_t stamp);
    void lost(Connection* c, LeftReason reason);
    void drop_machine(MachineState* m, LeftReason reason);
    void confirm_frames();
    void broadcast_frames(long first, long last);
    void resend_frames(Connection* c, long frame);
    void compare_digests(long frame);
    void declare_mismatch(long frame, std::uint16_t differing);
    void tell_watcher_it_differs(MachineState* m, long frame);
    void drop_players_without_keys(double now_ms);
    void serve_connection(Connection* c, double now_ms);
    void ask_for_inputs(Connection* c, double now_ms);
    void send_to_members(const Message& message, Channel channel);
    void broadcast_lobby();
    Connection* connection_of(PeerId peer);
    MachineState* machine_of(const Connection* c);
    std::vector<Connection*> members() const;
    std::uint8_t taken_worms() const;
    bool waits_on(const MachineState& m, long frame) const;
    long first_missing(const MachineState& m) const;
    std::uint16_t missing_mask(long frame) const;
    bool game_over() const;
    int pending() const;
    double worst_round_trip(const Connection* c) const;
    bool password_proved(Connection* c, const Message& hello);
    bool proof_heard(const Connection& c, const Message& hello);
    const Key* key_for(PeerId peer) const override;
    Side side() const override { return Side::kHost; }

    struct Guesses {
        int wrong = 0;
        double wait_until_ms = 0;
    };

    HostSettings settings_;
    std::uint8_t salt_[kSaltBytes] = {};
    Key key_;                                 // of the password and the salt
    std::map<std::string, Guesses> guesses_;  // by the address without its port
    std::vector<std::unique_ptr<Connection>> connections_;
    long next_join_order_ = 0;
    std::vector<MachineState> machines_;
    std::vector<FrameRecord> all_records_;  // every frame merged, for machines that catch up
    long confirmed_ = -1;                   // the last frame merged
    double confirmed_ms_ = 0;               // when it was
};

class JoinerProtocol : public Protocol {
  public:
    JoinerProtocol(const JoinSettings& settings, Transport* transport, const Clock* clock);
    ~JoinerProtocol() override;

    bool is_host() const override { return false; }
    void on_event(const TransportEvent& event) override;
    void on_timer() override;
    std::vector<MachineEntry> lobby() const override { return lobby_table_; }
    void send_input(long frame, const FrameInput& input) override;
    void end_at(long frame) override;
    void send_digest(long frame, std::uint64_t digest) override;
    std::string waiting_for(long frame) const override;

    // Whether the host let this machine in, or the join failed (with join_error).
    bool joined() const { return stage_ == Stage::kMember; }
    bool join_failed() const { return stage_ == Stage::kFailed; }
    const std::string& join_error() const { return join_error_; }
    bool host_gone() const { return host_gone_; }
    void say_goodbye();

  protected:
    void check_end() override;

  private:
    enum class Stage { kConnecting, kHelloSent, kMember, kFailed };

    void receive(const Message& m);
    void challenge(const Message& challenge);
    void start(const Message& start);
    void frames(const Message& frames);
    void left(const Message& left);
    void fail(const std::string& message);
    void lose_host(std::uint32_t bye, const std::string& why);
    void resend_inputs(long frame);
    void ask_for_frames(double now_ms);
    void keep_alive(double now_ms);
    const MachineEntry* game_machine(std::uint8_t number) const;
    bool record_believable(const FrameRecord& record) const;
    void welcome(const Message& welcome);
    void state_piece(const Message& piece);
    const Key* key_for(PeerId peer) const override;
    Side side() const override { return Side::kJoiner; }

    JoinSettings settings_;
    Key key_;             // of the password and the host's salt
    Key connection_key_;  // once the host proved the password
    bool sealed_ = false;
    std::uint8_t host_nonce_[kNonceBytes] = {};
    std::uint8_t own_nonce_[kNonceBytes] = {};
    PeerId host_ = 0;
    bool connected_ = false;
    Stage stage_ = Stage::kConnecting;
    std::string join_error_;
    std::vector<MachineEntry> lobby_table_;
    bool host_gone_ = false;
    std::uint32_t host_bye_ = 0;
    std::string gone_why_;
    long host_waiting_frame_ = -1;
    std::uint16_t host_waiting_mask_ = 0;
    InputSlot own_inputs_[kRing];
    DigestSlot own_digests_[kRing];
    bool leaving_ = false;
    bool late_ = false;  // joined a game begun: plays once its state is all there
    std::uint32_t state_size_ = 0;
    double connected_ms_ = 0;
    double last_heard_ms_ = 0;
    double last_sent_ms_ = 0;
    double last_request_ms_ = 0;
};

// "machine 3 (worms 2, 3)"; the host is "machine 1 (the host, worm 1)".
std::string describe_machine(const MachineEntry& entry);

// What the players read about a machine that left.
std::string left_text(const MachineEntry& entry, long frame, LeftReason reason);

// Why the host refused a join, for the players.
std::string refusal_text(RefuseReason reason, std::uint8_t detail);

}  // namespace netplay
