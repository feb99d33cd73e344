// The messages that machines of one game send each other, their byte layout and the decoder
// that checks every length, count and value before anything is believed. A message is one
// ENet packet: a type byte, then its fields, little-endian, with nothing after them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace netplay {

// Raised whenever a message's layout or meaning changes; machines of different versions
// refuse each other at the join.
constexpr std::uint16_t kProtocolVersion = 2;

constexpr std::size_t kMaxMessageBytes = 512;  // no message is larger
constexpr int kMaxMachines = 16;               // the host, players and watchers
constexpr int kMaxWorms = 8;                   // worms of the game, 1 to 8 to players
constexpr int kMaxKeysPerFrame = 8;            // one key per worm: a worm turns once a frame
constexpr int kMaxFramesPerMessage = 8;
constexpr int kNonceBytes = 16;
constexpr int kProofBytes = 32;
constexpr int kSaltBytes = 16;
constexpr int kMaxInputDelay = 60;                 // frames, about 0.86 s
constexpr std::uint32_t kNoFrame = 0xFFFFFFFF;     // "none" in a frame field
constexpr std::uint32_t kFrameLimit = 0x7FFFFFFF;  // frame fields other than kNoFrame stay below

enum class MessageType : std::uint8_t {
    kChallenge = 1,  // host to a new connection: its version, a nonce, whether it wants a
                     // password, and the password's salt
    kHello,          // joiner to host: who it is, what it wants, its nonce and proof
    kWelcome,        // host to joiner: its machine number and worms, the host's proof
    kRefuse,         // host to joiner: why it may not join
    kLobby,          // host to all: the machines that joined so far
    kStart,          // host to all: the game begins
    kInput,          // joiner to host: its keys for some frames
    kFrames,         // host to all: the merged keys of some frames, as every machine plays them
    kDigests,        // any to host: digests of the game's state for some frames
    kLeft,           // host to all: a machine left, from a frame on
    kLeave,          // joiner to host: it leaves, from a frame on
    kMismatch,       // host to all: states differed at a frame
    kWaiting,        // any: still here, waiting for a frame (and, from the host, for whom)
    kPing,           // host to joiner, measuring the round trip
    kPong,           // joiner to host, the ping's number back
    kState,          // host to a machine that joins a game begun: a piece of the game's state
    kRejoined,       // host to all: a machine dropped came back, its keys count from a frame
};
constexpr int kMessageTypes = 17;

// A game's state travels in pieces of this many bytes, at most kMaxStateTransfer in all; a
// piece's message with its authentication tag stays within kMaxMessageBytes.
constexpr int kStatePieceBytes = 440;
constexpr std::uint32_t kMaxStateTransfer = 16u << 20;

enum class Role : std::uint8_t { kPlayer = 0, kWatcher = 1, kHost = 2 };

// Why the host refused a join; the joiner words the message itself.
enum class RefuseReason : std::uint8_t {
    kVersion = 1,    // detail: nothing (the versions are in the challenge and the hello)
    kDataFiles,      // the data files differ from the host's
    kPassword,       // missing or wrong password
    kStarted,        // the game has begun
    kFull,           // no room for another machine
    kWormTaken,      // detail: the worm (0 to 7)
    kWormNotInPlay,  // detail: the worm (0 to 7)
    kNoFreeWorm,     // fewer free worms than asked for
};
constexpr int kRefuseReasons = 8;

// Why a machine left.
enum class LeftReason : std::uint8_t {
    kLeft = 1,
    kSilent,        // nothing heard from it for a while
    kDisconnected,  // its connection went
    kBadKeys,       // it sent keys of a worm not its own
    kNoKeys,        // it stayed connected but sent no keys for a while
    kDiffered,      // a watcher whose game state differed from the players'
};
constexpr int kLeftReasons = 6;

// One machine's keys for one frame, in typing order, at most one per worm.
struct FrameInput {
    std::uint8_t count = 0;
    std::uint8_t keys[kMaxKeysPerFrame] = {};
};

// The keys of one machine within a merged frame.
struct FrameEntry {
    std::uint8_t machine = 0;
    FrameInput input;
};

// One frame as every machine plays it: the keys of each machine that typed any, in
// machine order (the host first, then the joiners in the order they joined), and whether
// the game ends in this frame.
struct FrameRecord {
    bool end = false;
    std::uint8_t count = 0;
    FrameEntry entries[kMaxWorms];
};

// A machine in the lobby or the game: its number, the worms it steers (bit n: worm n) and
// its role.
struct MachineEntry {
    std::uint8_t machine = 0;
    std::uint8_t worms = 0;
    Role role = Role::kPlayer;
};

// A decoded message. Only the fields of its type are meaningful; every array is of fixed
// size, so that no message makes its reader allocate.
struct Message {
    MessageType type = MessageType::kWaiting;
    std::uint16_t version = kProtocolVersion;      // challenge, hello
    std::uint8_t nonce[kNonceBytes] = {};          // challenge: the host's; hello: the joiner's
    bool password_wanted = false;                  // challenge
    std::uint8_t salt[kSaltBytes] = {};            // challenge
    std::uint64_t data_digest = 0;                 // hello
    Role role = Role::kPlayer;                     // hello
    std::uint8_t worms = 0;                        // hello (asked for; 0: any), welcome
    std::uint8_t local_players = 0;                // hello: how many worms, when worms is 0
    std::uint8_t proof[kProofBytes] = {};          // hello, welcome
    std::uint8_t machine = 0;                      // welcome, left
    RefuseReason reason = RefuseReason::kVersion;  // refuse
    std::uint8_t detail = 0;                       // refuse
    LeftReason left_reason = LeftReason::kLeft;    // left
    std::uint8_t mode = 0;                         // start: display mode 0 to 3
    std::uint8_t players = 0;                      // start: worms in play, 2 to 8
    std::uint32_t end_frame = kNoFrame;            // start
    std::uint8_t input_delay = 0;                  // start
    std::uint8_t you = 0;                          // start: the receiver's machine number
    std::uint32_t first_frame = 0;   // start: the first frame the receiver plays, after a state
                                     // of the game it is sent before that frame (0: none)
    std::uint8_t machine_count = 0;  // lobby, start
    MachineEntry machines[kMaxMachines];  // lobby, start
    std::uint32_t frame = 0;       // first frame of input, frames, digests; frame of left, leave,
                                   // mismatch, waiting
    std::uint8_t frame_count = 0;  // input, frames, digests
    FrameInput inputs[kMaxFramesPerMessage];           // input
    FrameRecord records[kMaxFramesPerMessage];         // frames
    std::uint64_t digests[kMaxFramesPerMessage] = {};  // digests
    std::uint16_t machine_mask = 0;                    // mismatch, waiting: bit m: machine m
    std::uint32_t stamp = 0;                           // ping, pong: the ping's number
    std::uint32_t state_size = 0;                      // state: the whole state's bytes
    std::uint32_t offset = 0;                          // state: where the piece goes
    std::uint16_t piece_size = 0;                      // state
    std::uint8_t piece[kStatePieceBytes] = {};         // state
};

enum class DecodeResult {
    kOk,
    kOversized,  // longer than kMaxMessageBytes
    kMalformed,  // an unknown type, a wrong length, or a value out of its range
};

// Reads a message, checking its length before each field and every count and value. A
// challenge or hello of another protocol version decodes with only its version set.
DecodeResult decode_message(const std::uint8_t* data, std::size_t size, Message* message);

// Writes the fields of message's type into out (room for kMaxMessageBytes); returns the
// number of bytes. The message must be one that decode_message accepts.
std::size_t encode_message(const Message& message, std::uint8_t* out);

// Whether code is one of the worms' steering keys.
bool is_worm_key(std::uint8_t code);

}  // namespace netplay
