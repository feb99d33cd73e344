// Sessions of one process on the loopback interface, each machine's frames played on a
// thread of its own with made-up digests: the merged frames every machine gets, the stop at
// differing states, the joins that are refused, and strangers that speak another version.
#include "netplay/session.h"

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "netplay/lockstep.h"

namespace netplay {
namespace {

// Keys typed in frame f are merged into frame f + 2, so what is typed in frame 10 shows up in
// frame 12.
constexpr int kDelay = 2;
// Bounds the wait for a single frame, so that a stalled machine leaves its play loop and its
// thread can still be joined.
constexpr int kStepMs = 5000;

// The host takes worm 1. Its data digest has to equal the one in join_settings, or every join
// would be refused for differing data files before a test reached its own subject.
HostSettings host_settings(int players) {
    HostSettings settings;
    settings.players = players;
    settings.worms = 0x01;
    settings.input_delay = kDelay;
    settings.data_digest = 77;
    return settings;
}

JoinSettings join_settings(std::uint16_t port) {
    JoinSettings settings;
    settings.host = "127.0.0.1";
    settings.port = port;
    settings.data_digest = 77;
    settings.timeout_ms = 5000;
    return settings;
}

// What one machine saw of a game.
struct Played {
    std::vector<std::string> frames;  // the merged keys of each frame played
    GameEnd end = GameEnd::kNone;
    long last_frame = 0;
};

// The count doubles as the write position, so an empty text gives a frame input without keys.
FrameInput keys(const std::string& text) {
    FrameInput input;
    for (const char c : text) input.keys[input.count++] = static_cast<std::uint8_t>(c);
    return input;
}

// Plays frames 1 to `frames`: this machine's keys of each frame come from `typed`, its
// digest of each frame from `digest`.
Played play(Session* session, int frames, const std::function<std::string(long)>& typed,
            const std::function<std::uint64_t(long)>& digest) {
    Played played;
    // The loop below first sends keys for frame 1 + kDelay, which is 3. Frame 2 is the first one
    // that keys can reach, so it gets its empty input here; otherwise the machines would wait for
    // it.
    session->send_input(kDelay, FrameInput());
    for (long frame = 1; frame <= frames; ++frame) {
        session->send_input(frame + kDelay, keys(typed(frame)));
        session->send_digest(frame, digest(frame));
        FrameRecord record;
        const FrameState state = session->wait_for_frame(frame, kStepMs, &record);
        // Leaving here keeps last_frame at the last frame that was merged: a stop while waiting
        // for frame 20 leaves 19.
        if (state != FrameState::kReady) {
            played.end = session->game_end();
            break;
        }
        std::vector<std::uint8_t> merged;
        merged_keys(record, &merged);
        played.frames.emplace_back(merged.begin(), merged.end());
        played.last_frame = frame;
        // The end frame is stored before the loop is left, so an end frame of 30 gives 30 entries
        // and a last_frame of 30.
        if (record.end) break;
    }
    return played;
}

// Depends on the frame alone, so machines agree without sharing anything, and each frame has its
// own value: frame 20 gives 158380.
std::uint64_t same_digest(long frame) {
    return static_cast<std::uint64_t>(frame) * 7919;
}

TEST(Session, EveryMachinePlaysTheSameMergedFramesHostFirst) {
    HostSettings settings = host_settings(3);
    // Below the 40 frames that play() is asked for, so the game has to stop through the record's
    // end mark and not through the loop's limit.
    settings.end_frame = 30;
    std::string error;
    auto host = Session::host(settings, &error);
    ASSERT_TRUE(host) << error;
    auto first = Session::join(join_settings(host->port()), &error);
    ASSERT_TRUE(first) << error;
    auto second = Session::join(join_settings(host->port()), &error);
    ASSERT_TRUE(second) << error;
    // Both joiners must be in before the start, because a join after it is refused and the merged
    // keys would then lack a machine.
    ASSERT_TRUE(host->wait_for_joiners(2, 5000));
    const GameStart start = host->start();
    ASSERT_EQ(start.machines.size(), 3u);
    // Neither join asked for a worm, so the host hands out the free ones in joining order: worm 2
    // is bit 0x02, worm 3 is bit 0x04.
    EXPECT_EQ(start.machines[1].worms, 0x02);
    EXPECT_EQ(start.machines[2].worms, 0x04);

    // In frame 10 all three type; worm 2's machine also types worm 1's key, which stays home.
    const auto host_keys = [](long f) { return f == 10 ? std::string("w") : std::string(); };
    // Typing again in frame 12, this time alone, checks that a frame can hold one machine's keys
    // while the others send empty input.
    const auto first_keys = [](long f) { return f == 10 || f == 12 ? std::string("z") : ""; };
    const auto second_keys = [](long f) { return f == 10 ? std::string("c") : std::string(); };
    Played by_first;
    Played by_second;
    // The machines have to play at the same time, since each waits for the others' keys. A failed
    // ASSERT in here returns from the lambda only; the played frames then stay empty and the
    // comparisons at the end fail.
    std::thread a([&] {
        GameStart joined;
        ASSERT_TRUE(first->wait_for_start(&joined, 5000, &error));
        by_first = play(first.get(), 40, first_keys, same_digest);
    });
    std::thread b([&] {
        GameStart joined;
        // The other thread may write to error, so this one has a string of its own.
        std::string ignored;
        ASSERT_TRUE(second->wait_for_start(&joined, 5000, &ignored));
        by_second = play(second.get(), 40, second_keys, same_digest);
    });
    const Played by_host = play(host.get(), 40, host_keys, same_digest);
    // The threads write by_first and by_second, so these may be read only after both joins.
    a.join();
    b.join();

    ASSERT_EQ(by_host.last_frame, 30);
    // Entry 0 is frame 1, so the keys typed in frame 10 and played in frame 12 are at index 11.
    // Their order is that of the machines, host first, whichever keys arrived first.
    EXPECT_EQ(by_host.frames[10 + kDelay - 1], "wzc");
    EXPECT_EQ(by_host.frames[12 + kDelay - 1], "z");
    for (long f = 1; f <= 30; ++f) {
        if (f != 10 + kDelay && f != 12 + kDelay) {
            EXPECT_EQ(by_host.frames[f - 1], "") << f;
        }
    }
    // Comparing the whole vectors also checks that every machine played the same number of frames.
    EXPECT_EQ(by_first.frames, by_host.frames);
    EXPECT_EQ(by_second.frames, by_host.frames);
    EXPECT_EQ(host->game_end(), GameEnd::kNone);
    EXPECT_EQ(host->history().end_frame, 30);
}

TEST(Session, DifferingStatesStopEveryMachineNamingTheFrameAndTheMachine) {
    std::string error;
    auto host = Session::host(host_settings(2), &error);
    ASSERT_TRUE(host) << error;
    auto joiner = Session::join(join_settings(host->port()), &error);
    ASSERT_TRUE(joiner) << error;
    ASSERT_TRUE(host->wait_for_joiners(1, 5000));
    host->start();
    Played by_joiner;
    std::thread other([&] {
        GameStart joined;
        std::string ignored;
        ASSERT_TRUE(joiner->wait_for_start(&joined, 5000, &ignored));
        // The joiner's digest is 1 in frame 20, where the host's is 158380; in all other frames
        // the two agree. The limit of 500 is far enough off that the mismatch ends the play first.
        by_joiner = play(
            joiner.get(), 500, [](long) { return std::string(); },
            [](long f) { return f == 20 ? 1 : same_digest(f); });
    });
    const Played by_host = play(
        host.get(), 500, [](long) { return std::string(); }, same_digest);
    other.join();
    for (Session* session : {host.get(), joiner.get()}) {
        EXPECT_EQ(session->game_end(), GameEnd::kMismatch);
        EXPECT_EQ(session->mismatch_frame(), 20);
        EXPECT_EQ(session->end_message(),
                  "the game's state differed in frame 20 between machine 1 (the host) and "
                  "machine 2");
    }
    // Digests are compared while play goes on, so the exact stop varies with timing. It can't come
    // before both machines have sent their digest of frame 20, which each does after playing frame
    // 19.
    EXPECT_GE(by_host.last_frame, 19);
    EXPECT_LT(by_host.last_frame, 500);
    EXPECT_GE(by_joiner.last_frame, 19);
    EXPECT_LT(by_joiner.last_frame, 500);
}

// One refused join: what the host demands, what the joiner brings, and the exact text the joiner
// must get. A null password leaves that side's setting untouched.
struct Refusal {
    const char* name;
    const char* host_password;  // null: none
    const char* join_password;
    std::uint64_t join_data;
    // One bit for each worm, bit 0 being worm 1, so 0x08 asks for worm 4; 0 asks for none in
    // particular.
    std::uint8_t join_worms;
    const char* message;
};

// Cases print as their names, so that test names are the same in every build.
void PrintTo(const Refusal& c, std::ostream* out) {
    *out << c.name;
}

class RefusedJoin : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusedJoin, SaysWhy) {
    const Refusal& c = GetParam();
    // With three players worms 1 to 3 are in play, which puts 0x08 outside the game, while 0x01 is
    // inside but already the host's.
    HostSettings settings = host_settings(3);
    if (c.host_password != nullptr) settings.password = Password(c.host_password);
    std::string error;
    auto host = Session::host(settings, &error);
    ASSERT_TRUE(host) << error;
    JoinSettings join = join_settings(host->port());
    if (c.join_password != nullptr) join.password = Password(c.join_password);
    join.data_digest = c.join_data;
    join.worms = c.join_worms;
    EXPECT_FALSE(Session::join(join, &error));
    EXPECT_EQ(error, c.message);
    // The one entry is the host itself: a refused joiner must not stay behind in the lobby.
    EXPECT_EQ(host->lobby().size(), 1u);
}

// The wrong password lacks only the last letter, so a comparison that stopped at the shorter text
// would let it in. The case names become parts of test names, which googletest wants unique and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Session, RefusedJoin,
    ::testing::Values(Refusal{"WrongPassword", "swordfish", "swordfis", 77, 0,
                              "the host refused the join: wrong password"},
                      Refusal{"NoPassword", "swordfish", nullptr, 77, 0,
                              "the host wants a password: give it with --password-file FILE"},
                      Refusal{
                          "OtherDataFiles", nullptr, nullptr, 78, 0,
                          "the host refused the join: the data files (fontcmca.dat, default.pal, "
                          "creator.pal, creator) differ from the host's"},
                      Refusal{"WormOfTheHost", nullptr, nullptr, 77, 0x01,
                              "the host refused the join: worm 1 is taken"},
                      Refusal{"WormNotInPlay", nullptr, nullptr, 77, 0x08,
                              "the host refused the join: worm 4 is not in play"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// The host starts alone in a game for three, so places are still free and the start is the only
// ground for the refusal.
TEST(Session, AJoinAfterTheStartIsRefusedAndTheGameGoesOn) {
    std::string error;
    auto host = Session::host(host_settings(3), &error);
    ASSERT_TRUE(host) << error;
    host->start();
    EXPECT_FALSE(Session::join(join_settings(host->port()), &error));
    EXPECT_EQ(error, "the host refused the join: the game has already begun");
}

TEST(Session, NobodyAtThePortIsReportedAfterTheTimeout) {
    std::string error;
    std::uint16_t port = 0;
    {
        // This host lives only to obtain a port. It is destroyed at the end of the block, which
        // leaves a port number that nobody listens on.
        auto host = Session::host(host_settings(2), &error);
        ASSERT_TRUE(host) << error;
        port = host->port();
    }
    JoinSettings join = join_settings(port);
    join.timeout_ms = 300;
    EXPECT_FALSE(Session::join(join, &error));
    EXPECT_EQ(error, "cannot reach the host at 127.0.0.1:" + std::to_string(port));
}

// A stranger speaking ENet: it gets the challenge, and its hello of another version is
// refused with that reason.
TEST(Session, AHelloOfAnotherVersionIsRefused) {
    std::string error;
    auto host = Session::host(host_settings(2), &error);
    ASSERT_TRUE(host) << error;
    ENetHost* client = enet_host_create(nullptr, 1, 2, 0, 0);
    ASSERT_NE(client, nullptr);
    ENetAddress address;
    enet_address_set_host(&address, "127.0.0.1");
    address.port = host->port();
    ENetPeer* peer = enet_host_connect(client, &address, 2, 0);
    std::vector<Message> received;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool hello_sent = false;
    // Two messages are expected, the challenge and the refusal. The deadline ends the loop if
    // either fails to come.
    while (std::chrono::steady_clock::now() < deadline && received.size() < 2) {
        ENetEvent event;
        if (enet_host_service(client, &event, 10) <= 0) continue;
        if (event.type == ENET_EVENT_TYPE_RECEIVE) {
            Message message;
            if (decode_message(event.packet->data, event.packet->dataLength, &message) ==
                DecodeResult::kOk) {
                received.push_back(message);
            }
            // A received packet belongs to the receiver, so it is freed whether or not it could be
            // decoded.
            enet_packet_destroy(event.packet);
        }
        // The hello answers the challenge, so it waits for that first message. It is only queued
        // here; the next enet_host_service call sends it.
        if (!hello_sent && received.size() == 1) {
            const std::uint8_t hello[] = {2, 9, 0, 'n', 'e', 'w'};
            ENetPacket* packet = enet_packet_create(hello, sizeof hello, ENET_PACKET_FLAG_RELIABLE);
            // ENet takes over the packet only when the send succeeds; after a failure it is still
            // the caller's to free.
            if (enet_peer_send(peer, 0, packet) != 0) enet_packet_destroy(packet);
            hello_sent = true;
        }
    }
    // Destroyed ahead of the assertions, so that a failing one can't return past the cleanup.
    enet_host_destroy(client);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].type, MessageType::kChallenge);
    EXPECT_EQ(received[1].type, MessageType::kRefuse);
    EXPECT_EQ(received[1].reason, RefuseReason::kVersion);
}

// Half-open connects (ENet's connect sent, its answer never acknowledged, as from spoofed
// addresses) enough to fill every connection slot hold them for 3 s only, and are counted:
// a machine that joins meanwhile gets in. Before, they held the slots for 5 to 30 s.
TEST(Session, HalfOpenConnectsHoldTheSlotsForAMomentOnly) {
    std::string error;
    auto host = Session::host(host_settings(2), &error);
    ASSERT_TRUE(host) << error;
    ENetAddress address;
    enet_address_set_host(&address, "127.0.0.1");
    address.port = host->port();
    std::vector<ENetHost*> strangers;
    // Each stranger is an ENet host with its own socket, so the host sees separate connections and
    // not repeats of one.
    for (int i = 0; i < 260; ++i) {
        ENetHost* stranger = enet_host_create(nullptr, 1, 2, 0, 0);
        ASSERT_NE(stranger, nullptr);
        ASSERT_NE(enet_host_connect(stranger, &address, 2, 0), nullptr);
        enet_host_flush(stranger);  // the connect goes out; nothing it gets is answered
        strangers.push_back(stranger);
    }
    // Gives the host time to take in the connects, so that the joiner meets occupied slots.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    JoinSettings join = join_settings(host->port());
    join.timeout_ms = 9000;  // past the joiner's retries at 3.5 and 7.5 s
    auto joiner = Session::join(join, &error);
    // EXPECT and not ASSERT, so that the strangers are destroyed even when the join fails.
    EXPECT_TRUE(joiner) << error;
    for (ENetHost* stranger : strangers) enet_host_destroy(stranger);
    // A little under the 260 sent, so that a few lost datagrams don't fail the test.
    EXPECT_GE(host->drops().pending, 250);
}

}  // namespace
}  // namespace netplay
