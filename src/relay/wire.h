// What machines and the relay say to each other: frames of a kind byte, a link byte and, for
// the game's own messages, those messages' bytes untouched. The same frames travel over ENet
// (reliable frames on its first channel, quick ones unreliably on its second) and as
// WebSocket binary messages.
//
// A host asks for a room and is told its code; a joiner names the code and is accepted; the
// host learns of each arrival by its link, a number of the room. The host's frames name the
// link they go to, the relay turns a joiner's frames into frames from its link, so that the
// host's machine sees each joiner as a connection of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace relay {

constexpr std::uint8_t kWireVersion = 1;
constexpr int kCodeLetters = 6;
// Capital letters without the look-alikes I, L and O: 23 letters, 23^6 (about 148 million)
// codes.
constexpr char kCodeAlphabet[] = "ABCDEFGHJKMNPQRSTUVWXYZ";
constexpr int kCodeAlphabetSize = sizeof kCodeAlphabet - 1;

constexpr std::size_t kMaxGameMessageBytes = 512;  // the game's largest message
constexpr std::size_t kFrameHeaderBytes = 2;       // kind and link
constexpr std::size_t kMaxFrameBytes = kFrameHeaderBytes + kMaxGameMessageBytes;
constexpr std::uint16_t kDefaultPort = 7471;

enum class Kind : std::uint8_t {
    // A machine to the relay.
    kHost = 1,  // [kHost][version]: a room, please
    kJoin = 2,  // [kJoin][version][code x6]
    // Either way.
    kReliable = 3,  // [kReliable][link][game message]: in order, certain to arrive
    kQuick = 4,     // [kQuick][link][game message]: may be lost
    kClose = 5,     // [kClose][link][why, 4 bytes little-endian]: a machine lets a link go
    kAlive = 6,     // [kAlive][0]: a machine in a room that has nothing to say yet
    // The relay to a machine.
    kRoom = 16,      // [kRoom][0][code x6]
    kAccepted = 17,  // [kAccepted][0]: the joiner is in the room
    kArrived = 18,   // [kArrived][link]: to the host, a joiner arrived
    kRefused = 19,   // [kRefused][reason]
};

enum class Refusal : std::uint8_t {
    kVersion = 1,    // another wire version
    kNoRoom = 2,     // no room has that code (or it expired)
    kRoomFull = 3,   // the room holds as many machines as it may
    kRelayFull = 4,  // the relay holds as many rooms as it may
    kTooMany = 5,    // this address tried too often; try again later
};

// Why the relay closed a connection, in ENet's disconnect data or the WebSocket's close.
constexpr std::uint32_t kCloseDropped = 2;  // the relay dropped it (see the drop counters)
constexpr std::uint32_t kCloseRefused = 3;  // its host or join was refused

// The reason for a refusal, for the players.
const char* refusal_text(Refusal refusal);

// Whether text names a room: six letters of the codes' alphabet, in any case.
inline bool is_room_code(const std::string& text) {
    if (text.size() != static_cast<std::size_t>(kCodeLetters)) return false;
    for (const char c : text) {
        const char capital = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        if (capital == '\0' || std::strchr(kCodeAlphabet, capital) == nullptr) return false;
    }
    return true;
}

inline void put_u32(std::uint32_t value, std::uint8_t* out) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline std::uint32_t get_u32(const std::uint8_t* in) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(in[i]) << (8 * i);
    return value;
}

}  // namespace relay
