// The relay's logic on a simulated clock: rooms by code, forwarding both ways, the game's
// bytes untouched, and every bound (rates, sizes, rooms, machines, tries, silence, expiry)
// dropping only the machine that broke it, counted by reason.
#include "relay/relay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using relay::ClientId;
using relay::Drop;
using relay::Kind;
using relay::Limits;
using relay::Refusal;
using Bytes = std::vector<std::uint8_t>;

// One frame as the relay handed it over. The bytes are copied, so a test can look at them after
// the relay's own buffer is gone.
struct Sent {
    ClientId to;
    bool reliable;
    Bytes bytes;
};

// Takes the place of the network: what the relay sends or closes is kept in order for the tests to
// look at. Sent frames stay until take() or a clear removes them, while closings are kept for the
// whole test, so was_closed() stays true once it is.
class RecordingSink : public relay::Sink {
  public:
    void send(ClientId to, bool reliable, const std::uint8_t* bytes, std::size_t size) override {
        sent.push_back({to, reliable, Bytes(bytes, bytes + size)});
    }
    void close(ClientId client, std::uint32_t why) override { closed.push_back({client, why}); }

    // What `to` was sent since the last call, and forgets it.
    std::vector<Sent> take(ClientId to) {
        std::vector<Sent> mine;
        std::vector<Sent> rest;
        // Both halves keep their order, so frames left for other machines can still be taken later
        // in the order they were sent.
        for (auto& s : sent) (s.to == to ? mine : rest).push_back(s);
        sent = rest;
        return mine;
    }
    bool was_closed(ClientId client) const {
        for (const auto& [who, why] : closed) {
            if (who == client) return true;
        }
        return false;
    }

    std::vector<Sent> sent;
    std::vector<std::pair<ClientId, std::uint32_t>> closed;
};

// Builds a frame as it goes over the wire: the kind, one byte for the link, then the body, so
// "keys" makes 6 bytes. In the frames that open or join a room the second byte holds the wire
// version instead.
Bytes frame(Kind kind, std::uint8_t link, const std::string& body = "") {
    Bytes bytes(2 + body.size());
    bytes[0] = static_cast<std::uint8_t>(kind);
    bytes[1] = link;
    std::memcpy(bytes.data() + 2, body.data(), body.size());
    return bytes;
}

Bytes join_frame(const std::string& code) {
    return frame(Kind::kJoin, relay::kWireVersion, code);
}

// Plays the machines and the clock around one relay. The helpers drain the sink as they go, so a
// later take() shows what came after them; gtest builds a new fixture, and so a new relay, for
// each test.
class RelayTest : public ::testing::Test {
  protected:
    // The fixed seed makes the relay draw the same codes in every run, so tests that count on
    // distinct or unused codes do not depend on luck.
    explicit RelayTest(Limits limits = Limits())
        : random_(7),
          relay_(
              limits, [this](std::uint32_t bound) { return random_() % bound; }, &sink_) {}

    void receive(ClientId client, const Bytes& bytes) {
        relay_.receive(client, bytes.data(), bytes.size(), now_);
    }

    // A host connected and given its room; its code.
    std::string open_room(ClientId host, const std::string& address = "10.0.0.1") {
        relay_.connect(host, address, now_);
        receive(host, frame(Kind::kHost, relay::kWireVersion));
        const auto sent = sink_.take(host);
        EXPECT_EQ(sent.size(), 1u);
        // EXPECT does not stop the function, so this check keeps the reads below within the frame;
        // an empty code tells the caller that no room was given.
        if (sent.empty() || sent[0].bytes.size() != 2 + relay::kCodeLetters) return "";
        EXPECT_EQ(sent[0].bytes[0], static_cast<std::uint8_t>(Kind::kRoom));
        return std::string(sent[0].bytes.begin() + 2, sent[0].bytes.end());
    }

    // A joiner let in; its link, as the host was told.
    int join(ClientId joiner, const std::string& code, ClientId host,
             const std::string& address = "10.0.0.2") {
        relay_.connect(joiner, address, now_);
        receive(joiner, join_frame(code));
        const auto answer = sink_.take(joiner);
        if (answer.size() != 1 || answer[0].bytes != frame(Kind::kAccepted, 0)) return -1;
        // The host must have no unread frames when join() is called: one left over makes two here,
        // and the join reads as failed.
        const auto arrived = sink_.take(host);
        if (arrived.size() != 1 || arrived[0].bytes[0] != static_cast<std::uint8_t>(Kind::kArrived))
            return -1;
        return arrived[0].bytes[1];
    }

    // The refusal a frame drew, or 0.
    int refusal_of(ClientId client) {
        // This also empties the client's queue. A refusal carries its reason in the byte that
        // holds the link in forwarded frames.
        const auto sent = sink_.take(client);
        if (sent.size() != 1 || sent[0].bytes[0] != static_cast<std::uint8_t>(Kind::kRefused))
            return 0;
        return sent[0].bytes[1];
    }

    long dropped(Drop drop) const { return relay_.counters().dropped(drop); }

    // The generator and the sink are declared before the relay because it is built with access to
    // both; members are built in this order and destroyed in reverse, so both outlive it.
    std::mt19937 random_;
    RecordingSink sink_;
    relay::Relay relay_;
    // Milliseconds. Time passes only where a test adds to it.
    double now_ = 1000;
};

TEST_F(RelayTest, CodesAreSixLettersWithoutLookAlikes) {
    std::set<std::string> codes;
    for (ClientId host = 1; host <= 40; ++host) {
        const std::string code = open_room(host, "10.0.0." + std::to_string(host));
        // An empty code would pass the letter check below, so a failed room has to stop the test
        // here.
        ASSERT_EQ(code.size(), 6u);
        EXPECT_EQ(code.find_first_of("ILO0123456789abcdefghijklmnopqrstuvwxyz"), std::string::npos)
            << code;
        codes.insert(code);
    }
    EXPECT_EQ(codes.size(), 40u);
    EXPECT_EQ(relay_.counters().rooms, 40);
}

TEST_F(RelayTest, ForwardsTheGamesBytesUntouchedBothWays) {
    const std::string code = open_room(1);
    const int first = join(2, code, 1);
    const int second = join(3, code, 1, "10.0.0.3");
    ASSERT_EQ(first, 1);
    ASSERT_EQ(second, 2);
    // The length is given because the text starts with a NUL byte, at which a plain C string would
    // end; the ten bytes include it and the \xff.
    const std::string secret("\x00\xff proof \x01", 10);
    receive(2, frame(Kind::kReliable, 0, secret));
    auto to_host = sink_.take(1);
    ASSERT_EQ(to_host.size(), 1u);
    EXPECT_TRUE(to_host[0].reliable);
    // The joiner wrote link 0 and the host reads 1: the relay fills in the sender's link and
    // leaves the body alone.
    EXPECT_EQ(to_host[0].bytes, frame(Kind::kReliable, 1, secret));
    // A joiner's own link byte counts for nothing: 77 arrives as 2, so one joiner cannot pass for
    // another.
    receive(3, frame(Kind::kQuick, 77, "keys"));
    to_host = sink_.take(1);
    ASSERT_EQ(to_host.size(), 1u);
    EXPECT_FALSE(to_host[0].reliable);
    EXPECT_EQ(to_host[0].bytes, frame(Kind::kQuick, 2, "keys"));

    receive(1, frame(Kind::kQuick, 2, "frames"));
    const auto to_second = sink_.take(3);
    ASSERT_EQ(to_second.size(), 1u);
    // Towards a joiner the link is 0, since the host is the one machine it talks to. The host's 2
    // served to pick the receiver, and the other joiner gets nothing.
    EXPECT_EQ(to_second[0].bytes, frame(Kind::kQuick, 0, "frames"));
    EXPECT_TRUE(sink_.take(2).empty());
    // The host counts as a machine of its room: one host and two joiners make 3.
    EXPECT_EQ(relay_.room_machines(code), 3);
}

TEST_F(RelayTest, LinksGoingAndTheHostGoingAreTold) {
    const std::string code = open_room(1);
    join(2, code, 1);
    join(3, code, 1, "10.0.0.3");
    // The host lets link 1 go with its reason; the joiner hears it and is closed.
    Bytes close = frame(Kind::kClose, 1, std::string(4, '\0'));
    // The reason fills the four bytes after the two-byte head, and the joiner finds it at the same
    // place.
    relay::put_u32(2, close.data() + 2);
    receive(1, close);
    const auto to_joiner = sink_.take(2);
    ASSERT_EQ(to_joiner.size(), 1u);
    EXPECT_EQ(relay::get_u32(to_joiner[0].bytes.data() + 2), 2u);
    EXPECT_TRUE(sink_.was_closed(2));
    receive(1, frame(Kind::kReliable, 1, "late"));
    // A frame for a link that has gone is counted and discarded, but the host keeps its room: the
    // steps below still tell it of link 2 and let a new joiner in.
    EXPECT_EQ(dropped(Drop::kNoLink), 1);

    // A joiner's connection goes: its host is told which link closed.
    relay_.disconnect(3);
    const auto to_host = sink_.take(1);
    // Exactly one frame also shows that the host got no echo of its own closing of link 1.
    ASSERT_EQ(to_host.size(), 1u);
    EXPECT_EQ(to_host[0].bytes[0], static_cast<std::uint8_t>(Kind::kClose));
    EXPECT_EQ(to_host[0].bytes[1], 2);

    const int third = join(4, code, 1, "10.0.0.4");
    EXPECT_EQ(third, 3);  // links are not used twice
    relay_.disconnect(1);
    EXPECT_TRUE(sink_.was_closed(4));
    EXPECT_EQ(relay_.counters().rooms, 0);
    EXPECT_EQ(relay_.counters().machines, 0);
    // Nobody calls disconnect() for machines 2 and 4, so zero means the relay forgets the
    // connections it closes itself.
    EXPECT_EQ(relay_.counters().connections, 0);
}

struct BadFrame {
    const char* name;
    Bytes bytes;
    Drop drop;
};

TEST_F(RelayTest, ABadFrameDropsItsMachineAloneAndIsCounted) {
    // One relay serves all the cases. "host twice" is well formed but comes from a machine that
    // already has a room, and "short close" has 2 bytes where a reason takes 4.
    const std::vector<BadFrame> cases = {
        {"empty", {}, Drop::kMalformed},
        {"one byte", {static_cast<std::uint8_t>(Kind::kReliable)}, Drop::kMalformed},
        {"unknown kind", {200, 0, 1}, Drop::kMalformed},
        {"host twice", frame(Kind::kHost, relay::kWireVersion), Drop::kMalformed},
        {"short close", frame(Kind::kClose, 1, "ab"), Drop::kMalformed},
        {"oversized", Bytes(relay::kMaxFrameBytes + 1, 3), Drop::kOversized},
    };
    ClientId next = 10;
    for (const auto& bad : cases) {
        const ClientId other_host = next++;
        const ClientId host = next++;
        const std::string other = open_room(other_host, "10.1.0." + std::to_string(next));
        const std::string code = open_room(host, "10.2.0." + std::to_string(next));
        // Several cases share a reason and the counters run on from case to case, so the rise is
        // compared, not the total.
        const long before = dropped(bad.drop);
        receive(host, bad.bytes);
        EXPECT_EQ(dropped(bad.drop), before + 1) << bad.name;
        EXPECT_TRUE(sink_.was_closed(host)) << bad.name;
        // The room goes with its host, and a code without a room counts 0 machines; the other
        // host's room still holds its one.
        EXPECT_EQ(relay_.room_machines(code), 0) << bad.name;
        EXPECT_EQ(relay_.room_machines(other), 1) << bad.name;
    }
}

TEST_F(RelayTest, WrongVersionsAndCodesAreRefused) {
    const std::string code = open_room(1);
    relay_.connect(2, "10.0.0.2", now_);
    // The code is the right one, so the version alone can be what is refused.
    receive(2, frame(Kind::kJoin, relay::kWireVersion + 1, code));
    EXPECT_EQ(refusal_of(2), static_cast<int>(Refusal::kVersion));
    relay_.connect(3, "10.0.0.3", now_);
    receive(3, join_frame("AAAAAA"));
    EXPECT_EQ(refusal_of(3), static_cast<int>(Refusal::kNoRoom));
    EXPECT_EQ(dropped(Drop::kVersion), 1);
    EXPECT_EQ(dropped(Drop::kWrongCode), 1);
    EXPECT_TRUE(sink_.was_closed(3));
}

TEST_F(RelayTest, TriesPerAddressAreLimitedSoCodesCannotBeGuessed) {
    const std::string code = open_room(1);
    ClientId next = 100;
    int refused_no_room = 0;
    int refused_too_many = 0;
    for (int i = 0; i < 1000; ++i) {
        // Each try comes on a new connection, so the limit has to go by address to hold.
        relay_.connect(next, "10.9.9.9", now_);
        receive(next, join_frame("BBBBBB"));
        const int refusal = refusal_of(next++);
        refused_no_room += refusal == static_cast<int>(Refusal::kNoRoom);
        refused_too_many += refusal == static_cast<int>(Refusal::kTooMany);
        now_ += 1;
    }
    // The burst, then one try every three seconds of the thousand milliseconds.
    EXPECT_EQ(refused_no_room, 10);
    EXPECT_EQ(refused_too_many, 990);
    EXPECT_EQ(dropped(Drop::kTries), 990);
    // Even the right code is refused from there, and other addresses are unaffected.
    relay_.connect(next, "10.9.9.9", now_);
    receive(next, join_frame(code));
    EXPECT_EQ(refusal_of(next++), static_cast<int>(Refusal::kTooMany));
    // Link 1 shows that the failed tries used up no links, and join() would fail had the host been
    // told of them.
    EXPECT_EQ(join(next++, code, 1, "10.0.0.7"), 1);
    // A minute later the address may try again.
    now_ += 60000;
    relay_.tick(now_);
    // A new room is needed: the first host has been silent for over a minute, far past what a tick
    // allows.
    const std::string later = open_room(next++, "10.0.0.8");
    EXPECT_EQ(join(next, later, next - 1, "10.9.9.9"), 1);
}

TEST_F(RelayTest, CodesExpire) {
    const std::string code = open_room(1);
    // No tick runs here, so the code's age has to be noticed without one. The joiner hears the
    // same answer as for an unknown code; only the counter tells the two apart.
    now_ += Limits().code_lifetime_ms + 1;
    relay_.connect(2, "10.0.0.2", now_);
    receive(2, join_frame(code));
    EXPECT_EQ(refusal_of(2), static_cast<int>(Refusal::kNoRoom));
    EXPECT_EQ(dropped(Drop::kExpired), 1);
}

class SmallRelayTest : public RelayTest {
  protected:
    // Static, because it runs to make the base class's argument, before any part of the object
    // exists.
    static Limits small() {
        Limits limits;
        limits.max_rooms = 2;
        // The host is one of the three, which leaves room for two joiners.
        limits.machines_per_room = 3;
        return limits;
    }
    SmallRelayTest() : RelayTest(small()) {}
};

TEST_F(SmallRelayTest, RoomsAndMachinesAreBounded) {
    const std::string code = open_room(1, "10.0.0.1");
    open_room(2, "10.0.0.2");
    relay_.connect(3, "10.0.0.3", now_);
    receive(3, frame(Kind::kHost, relay::kWireVersion));
    EXPECT_EQ(refusal_of(3), static_cast<int>(Refusal::kRelayFull));
    EXPECT_EQ(join(4, code, 1, "10.0.1.4"), 1);
    EXPECT_EQ(join(5, code, 1, "10.0.1.5"), 2);
    relay_.connect(6, "10.0.1.6", now_);
    receive(6, join_frame(code));
    EXPECT_EQ(refusal_of(6), static_cast<int>(Refusal::kRoomFull));
    EXPECT_EQ(dropped(Drop::kRelayFull), 1);
    EXPECT_EQ(dropped(Drop::kRoomFull), 1);
    EXPECT_EQ(relay_.room_machines(code), 3);
}

TEST_F(RelayTest, AFloodingMachineIsDroppedAndItsRoomGoesOn) {
    const std::string code = open_room(1);
    join(2, code, 1);
    join(3, code, 1, "10.0.0.3");
    sink_.sent.clear();
    // Three messages a frame at 70 frames a second pass for a minute.
    for (int i = 0; i < 70 * 60; ++i) {
        for (int m = 0; m < 3; ++m) receive(2, frame(Kind::kQuick, 0, std::string(60, 'k')));
        now_ += 1000.0 / 70;
    }
    // That minute was 210 messages a second from one joiner. The host and the other joiner sent
    // nothing, but no tick ran to hold their silence against them.
    EXPECT_EQ(relay_.room_machines(code), 3);
    // Then the flood: dropped within its burst, its room told, the other joiner plays on.
    for (int i = 0; i < 100000 && !sink_.was_closed(3); ++i)
        receive(3, frame(Kind::kQuick, 0, "x"));
    // The clock stands still during the flood, so no allowance comes back; the bound of 100000
    // just lets the test fail instead of running for ever.
    EXPECT_TRUE(sink_.was_closed(3));
    EXPECT_EQ(dropped(Drop::kRate), 1);
    EXPECT_EQ(relay_.room_machines(code), 2);
    // Clears away the thousands of frames already forwarded, so that the one below stands alone.
    sink_.sent.clear();
    receive(2, frame(Kind::kReliable, 0, "still here"));
    EXPECT_EQ(sink_.take(1).size(), 1u);
}

TEST_F(RelayTest, TooManyBytesDropTheMachine) {
    const std::string code = open_room(1);
    join(2, code, 1);
    // Messages of the largest size use up the byte allowance before the message allowance, so the
    // drop is counted as kBytes and not kRate.
    const std::string big(relay::kMaxGameMessageBytes, 'b');
    for (int i = 0; i < 100000 && !sink_.was_closed(2); ++i)
        receive(2, frame(Kind::kQuick, 0, big));
    EXPECT_TRUE(sink_.was_closed(2));
    EXPECT_EQ(dropped(Drop::kBytes), 1);
}

TEST_F(RelayTest, SilentMachinesAndThoseThatNeverSayWhatTheyWantGo) {
    const std::string code = open_room(1);
    join(2, code, 1);
    relay_.connect(3, "10.0.0.3", now_);
    now_ += 6000;
    relay_.tick(now_);
    // Six seconds are too long for a machine that has asked for nothing, but not for one in a
    // room.
    EXPECT_TRUE(sink_.was_closed(3));
    EXPECT_FALSE(sink_.was_closed(2));
    // This restarts the host's silence: at the second tick it has been quiet for 6 seconds, the
    // joiner for 12.
    receive(1, frame(Kind::kAlive, 0));
    now_ += 6000;
    relay_.tick(now_);
    EXPECT_TRUE(sink_.was_closed(2));
    EXPECT_FALSE(sink_.was_closed(1));
    EXPECT_EQ(dropped(Drop::kSilent), 2);
    EXPECT_EQ(relay_.room_machines(code), 1);
}

TEST_F(RelayTest, MetricsCountWhatPassedAndRatesPerSecond) {
    const std::string code = open_room(1);
    join(2, code, 1);
    // Starts the measured span here, which leaves the frames that opened and joined the room out
    // of the rates.
    relay_.tick(now_);
    // Each frame is 8 bytes and its head of 2, so 100 of them over 2 seconds give 50 messages and
    // 500 bytes a second.
    for (int i = 0; i < 100; ++i) receive(2, frame(Kind::kQuick, 0, std::string(8, 'k')));
    now_ += 2000;
    relay_.tick(now_);
    const std::string text = relay_.metrics();
    // The newline in the searched text ends the number, so that a count of 10 would not pass for
    // 1.
    EXPECT_NE(text.find("tarvelix_relay_rooms 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("tarvelix_relay_machines 2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("tarvelix_relay_messages_in_per_second 50\n"), std::string::npos) << text;
    EXPECT_NE(text.find("tarvelix_relay_bytes_in_per_second 500\n"), std::string::npos) << text;
    EXPECT_NE(text.find("# TYPE tarvelix_relay_drops_total counter\n"), std::string::npos);
    // A reason that has not occurred is still listed, with 0.
    EXPECT_NE(text.find("tarvelix_relay_drops_total{reason=\"wrong_code\"} 0\n"),
              std::string::npos);
}

}  // namespace
