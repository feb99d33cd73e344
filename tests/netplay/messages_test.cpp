// The message decoder: messages written out byte by byte decode to their fields, and every
// kind of damage (a short or long message, a count past its bound, a value out of range, a
// table that breaks its rules) is refused.
#include "netplay/messages.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace netplay {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Hands the vector's storage and length to decode_message. For the "Empty" case the length is 0
// and data() may be null, so the decoder has to go by the length before it reads a byte.
DecodeResult decode(const Bytes& bytes, Message* message) {
    return decode_message(bytes.data(), bytes.size(), message);
}

// Frame 5: worm 1's left key, then nothing in frame 6.
const Bytes kInput = {7, 5, 0, 0, 0, 2, 1, 'q', 0};
// Frame 10, the last: machine 0 typed q, machine 2 typed c.
const Bytes kFrames = {8, 10, 0, 0, 0, 1, 1, 2, 0, 1, 'q', 2, 1, 'c'};
// 640 x 480, three worms, no end yet, delay 4, to machine 1; the host steers worm 1 and
// machine 1 worm 2.
const Bytes kStart = {6, 1, 3, 0xFF, 0xFF, 0xFF, 0xFF, 4, 1, 0, 0, 0, 0, 2, 0, 0x01, 2, 1, 0x02, 0};

TEST(Messages, InputDecodesToItsFrames) {
    Message m;
    // ASSERT rather than EXPECT, because the fields checked below mean something only after a
    // successful decode.
    ASSERT_EQ(decode(kInput, &m), DecodeResult::kOk);
    EXPECT_EQ(m.type, MessageType::kInput);
    // The frame number takes four bytes, lowest first: 5, 0, 0, 0 is 5.
    EXPECT_EQ(m.frame, 5u);
    ASSERT_EQ(m.frame_count, 2);
    ASSERT_EQ(m.inputs[0].count, 1);
    EXPECT_EQ(m.inputs[0].keys[0], 'q');
    // A frame without keys still takes its count byte, the last 0 of kInput. That keeps the second
    // record in step with frame 6.
    EXPECT_EQ(m.inputs[1].count, 0);
}

TEST(Messages, FramesDecodeToTheMergedKeysInMachineOrder) {
    Message m;
    ASSERT_EQ(decode(kFrames, &m), DecodeResult::kOk);
    EXPECT_EQ(m.frame, 10u);
    ASSERT_EQ(m.frame_count, 1);
    const FrameRecord& record = m.records[0];
    // The flag byte at index 6 is 1 here, which marks the last frame. The case "FramesUnknownFlag"
    // puts 3 there and is refused.
    EXPECT_TRUE(record.end);
    ASSERT_EQ(record.count, 2);
    EXPECT_EQ(record.entries[0].machine, 0);
    EXPECT_EQ(record.entries[0].input.keys[0], 'q');
    // Entries are listed by position, not by machine number: machine 1 typed nothing and has no
    // entry, so entries[1] belongs to machine 2.
    EXPECT_EQ(record.entries[1].machine, 2);
    EXPECT_EQ(record.entries[1].input.keys[0], 'c');
}

TEST(Messages, StartDecodesToTheGameAndItsMachines) {
    Message m;
    ASSERT_EQ(decode(kStart, &m), DecodeResult::kOk);
    EXPECT_EQ(m.mode, 1);
    EXPECT_EQ(m.players, 3);
    // Four 0xFF bytes stand for a game with no end frame set.
    EXPECT_EQ(m.end_frame, kNoFrame);
    EXPECT_EQ(m.input_delay, 4);
    EXPECT_EQ(m.you, 1);
    ASSERT_EQ(m.machine_count, 2);
    EXPECT_EQ(m.machines[0].role, Role::kHost);
    // The worms are a bit mask in which worm n is bit n - 1, so 0x02 is worm 2 alone.
    EXPECT_EQ(m.machines[1].worms, 0x02);
    // Rollback's input delay may be 0 frames.
    Bytes no_delay = kStart;
    // Byte 7 holds the input delay, after the type, mode, players and the four bytes of the end
    // frame.
    no_delay[7] = 0;
    ASSERT_EQ(decode(no_delay, &m), DecodeResult::kOk);
    EXPECT_EQ(m.input_delay, 0);
}

TEST(Messages, EncodingWritesTheSameBytes) {
    for (const Bytes* bytes : {&kInput, &kFrames, &kStart}) {
        Message m;
        ASSERT_EQ(decode(*bytes, &m), DecodeResult::kOk);
        // encode_message is given no buffer size, so the buffer must have room for the largest
        // message.
        std::uint8_t out[kMaxMessageBytes];
        const std::size_t size = encode_message(m, out);
        // Only the first size bytes were written; the rest of out is uninitialized and stays out
        // of the comparison.
        EXPECT_EQ(Bytes(out, out + size), *bytes);
    }
}

TEST(Messages, AHelloOfAnotherVersionDecodesToItsVersionAlone) {
    Message m;
    // The version is the two bytes 9, 0, lowest first. The 'x' and 'y' after it are no valid rest
    // of a hello, yet the result is kOk, so a machine of another version can still be recognized.
    ASSERT_EQ(decode({2, 9, 0, 'x', 'y'}, &m), DecodeResult::kOk);
    EXPECT_EQ(m.type, MessageType::kHello);
    EXPECT_EQ(m.version, 9);
}

TEST(Messages, AMessageLongerThanAnyIsOversized) {
    Message m;
    Bytes bytes = kInput;
    // One byte past the bound, filled up with zeros. Surplus bytes alone would give kMalformed, as
    // in "InputWithAByteAfter", so this also pins that the length is judged first.
    bytes.resize(kMaxMessageBytes + 1);
    EXPECT_EQ(decode(bytes, &m), DecodeResult::kOversized);
}

// One damaged message. The name becomes the end of the test's name, so it must be unique and made
// of characters GoogleTest accepts there.
struct Damage {
    const char* name;
    Bytes bytes;
};

// Cases print as their names, so that test names are the same in every build.
void PrintTo(const Damage& c, std::ostream* out) {
    *out << c.name;
}

class MalformedMessage : public ::testing::TestWithParam<Damage> {};

// Expects kMalformed exactly, so a case that grew past kMaxMessageBytes would fail here with
// kOversized.
TEST_P(MalformedMessage, IsRefused) {
    Message m;
    EXPECT_EQ(decode(GetParam().bytes, &m), DecodeResult::kMalformed);
}

// Works on a copy, so the shared constants stay whole for the other cases. The index is not
// checked and must lie inside the message.
Bytes with(Bytes bytes, std::size_t at, std::uint8_t value) {
    bytes[at] = value;
    return bytes;
}

Bytes without_last(Bytes bytes) {
    bytes.pop_back();
    return bytes;
}

Bytes with_extra(Bytes bytes) {
    bytes.push_back(0);
    return bytes;
}

// Most cases break one rule of an otherwise well-formed message, so a refusal points at that rule.
// In kFrames, byte 11 is the second entry's machine: 0 repeats the first entry's, so equal numbers
// are refused as well as falling ones. In kStart, byte 18 is the second machine's worm mask: 0x08
// is worm 4 in a game of three, and 0x01 is worm 1, already the host's.
// "InputFramesRunningPastTheLimit" starts at 0x7FFFFFFE, and its second frame is 0x7FFFFFFF.
// "FramesMoreKeysThanWorms" has entries of 5 and 4 keys, 9 together for at most eight worms.
INSTANTIATE_TEST_SUITE_P(
    Messages, MalformedMessage,
    ::testing::Values(
        Damage{"Empty", {}}, Damage{"TypeZero", {0}}, Damage{"TypeUnknown", {16, 0, 0, 0, 0}},
        Damage{"InputCutShort", without_last(kInput)},
        Damage{"InputWithAByteAfter", with_extra(kInput)},
        Damage{"InputOfNoFrames", {7, 5, 0, 0, 0, 0}},
        Damage{"InputOfNineFrames", {7, 5, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        Damage{"InputKeyCountPastWorms",
               {7, 5, 0, 0, 0, 1, 9, 'q', 'w', 'z', 'x', 'c', 'v', 'n', 'm', 'k'}},
        Damage{"InputKeyOfNoWorm", with(kInput, 7, 'a')},
        Damage{"InputEscapeAsKey", with(kInput, 7, 27)},
        Damage{"InputFramePastTheLimit", {7, 0, 0, 0, 0x80, 1, 0}},
        Damage{"InputFramesRunningPastTheLimit", {7, 0xFE, 0xFF, 0xFF, 0x7F, 2, 0, 0}},
        Damage{"FramesMachinesNotRising", with(kFrames, 11, 0)},
        Damage{"FramesMachinePastTheTable", with(kFrames, 11, 16)},
        Damage{"FramesEntryWithoutKeys", {8, 10, 0, 0, 0, 1, 0, 1, 0, 0}},
        Damage{"FramesUnknownFlag", with(kFrames, 6, 3)},
        Damage{"FramesMoreKeysThanWorms",
               {8, 1, 0, 0, 0, 1, 0, 2, 0, 5, 'q', 'w', 'z', 'x', 'c', 1, 4, 'v', 'n', 'm', 'k'}},
        Damage{"StartReceiverNotInTable", with(kStart, 8, 5)},
        Damage{"StartWormNotInPlay", with(kStart, 18, 0x08)},
        Damage{"StartWormClaimedTwice", with(kStart, 18, 0x01)},
        Damage{"StartHostNotFirst", with(kStart, 14, 1)},
        Damage{"StartDelayPastTheLargest", with(kStart, 7, 61)},
        Damage{"StartModeFour", with(kStart, 1, 4)}, Damage{"StartOneWorm", with(kStart, 2, 1)},
        Damage{"StatePiecePastItsEnd", {16, 10, 0, 0, 0, 8, 0, 0, 0, 3, 0, 1, 2, 3}},
        Damage{"LobbyWatcherWithWorms", {5, 2, 0, 1, 2, 1, 2, 1}},
        Damage{"LobbyPlayerWithoutWorms", {5, 2, 0, 1, 2, 1, 0, 0}},
        Damage{"RefuseUnknownReason", {4, 9, 0}}, Damage{"RefuseWormPastEight", {4, 6, 8}},
        Damage{"RefuseDetailWithoutWorm", {4, 3, 1}},
        Damage{"HelloAsHost",
               {2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        Damage{"ChallengePasswordFlagTwo",
               {1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}},
        Damage{"WelcomeAsTheHost", {3, 0, 1}},
        Damage{"MismatchOfNoMachine", {12, 1, 0, 0, 0, 0, 0}},
        Damage{"LeftUnknownReason", {10, 1, 1, 0, 0, 0, 7}}, Damage{"PingCutShort", {14, 1, 2, 3}}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace netplay
