// The protocol on the simulated network: loss, reordering, duplication, silence, machines
// that misbehave, and strangers, each in simulated time.
#include <gtest/gtest.h>

#include "netplay/lockstep.h"
#include "netplay/messages.h"
#include "sim_game.h"

namespace netplay_test {
namespace {

using netplay::GameEnd;
using netplay::HostSettings;
using netplay::JoinSettings;
using netplay::Message;
using netplay::MessageType;
using netplay::Role;

HostSettings host_settings(int players) {
    HostSettings settings;
    settings.players = players;
    settings.worms = 0x01;
    settings.data_digest = 77;
    return settings;
}

// A player asks for its worm, so that machines that reach the host in any order steer the
// worms the test gives them keys of.
JoinSettings join_settings(std::uint8_t worms, Role role = Role::kPlayer) {
    JoinSettings settings;
    settings.host = "sim";
    settings.role = role;
    settings.worms = worms;
    settings.local_players = role == Role::kPlayer ? 1 : 0;
    settings.data_digest = 77;
    return settings;
}

// Every machine types now and then: worm 1 'q', worm 2 'z', worm 3 'c'.
std::function<std::string(long)> typing_every(long period, const char* key) {
    return [period, key](long frame) { return frame % period == 0 ? std::string(key) : ""; };
}

void send_raw(SimMachine& from, const Message& message, netplay::Channel channel) {
    std::uint8_t bytes[netplay::kMaxMessageBytes];
    const std::size_t size = netplay::encode_message(message, bytes);
    from.endpoint->send(1, channel, bytes, size);  // a joiner's host is its peer 1
}

struct Lossy {
    const char* name;
    Conditions conditions;
};

void PrintTo(const Lossy& row, std::ostream* out) {
    *out << row.name;
}

class UnderLoss : public ::testing::TestWithParam<Lossy> {};

// Play flows on through loss, reordering and duplicated datagrams, every machine plays the
// same frames, and none is dropped: a lost datagram costs a frame or a round trip, never
// the machine.
TEST_P(UnderLoss, EveryMachinePlaysTheSameFramesAndNoneIsDropped) {
    SimGame game(7);
    SimMachine& host = game.host(host_settings(3));
    host.keys = typing_every(7, "q");
    SimMachine& first = game.join(join_settings(0x02), GetParam().conditions);
    first.keys = typing_every(5, "z");
    SimMachine& second = game.join(join_settings(0x04), GetParam().conditions);
    second.keys = typing_every(3, "c");
    ASSERT_TRUE(game.start(20000));
    constexpr long kFrames = 3000;  // 43 s of play
    game.run(200000, kFrames, [&] { return game.all_played(kFrames); });
    ASSERT_EQ(host.played, kFrames) << host.said();
    EXPECT_EQ(first.frames, host.frames) << first.said();
    EXPECT_EQ(second.frames, host.frames) << second.said();
    EXPECT_EQ(host.said().find("dropped"), std::string::npos) << host.said();
    EXPECT_EQ(first.p().game_end(), GameEnd::kNone) << first.said();
    EXPECT_EQ(second.p().game_end(), GameEnd::kNone) << second.said();
    if (GetParam().conditions.loss > 0) {
        EXPECT_GT(game.network().lost(), kFrames / 10);
    }
    long keyed = 0;
    for (const auto& frame : host.frames) keyed += frame.empty() ? 0 : 1;
    EXPECT_GT(keyed, kFrames / 3);
}

INSTANTIATE_TEST_SUITE_P(Protocol, UnderLoss,
                         ::testing::Values(Lossy{"Clean", {10, 0, 0, 0}},
                                           Lossy{"FivePercentJitteryAt100ms", {50, 25, 0.05, 0.02}},
                                           Lossy{"TwentyPercentAt200ms", {100, 50, 0.20, 0.05}},
                                           Lossy{"TwentyPercentAt200msWithEnetsTimeoutOfBefore",
                                                 {100, 50, 0.20, 0.05, 10000}}),
                         [](const ::testing::TestParamInfo<Lossy>& info) {
                             return std::string(info.param.name);
                         });

// A joiner cut off mid-game: the host drops it for its silence and plays on; the joiner,
// alive but unheard, is told the connection is lost, not that the host left.
TEST(Protocol, AMachineCutOffIsDroppedAndToldTheTruth) {
    SimGame game;
    SimMachine& host = game.host(host_settings(3));
    SimMachine& first = game.join(join_settings(0x02), {10});
    SimMachine& second = game.join(join_settings(0x04), {10});
    ASSERT_TRUE(game.start());
    game.run(2000, 1000);
    game.network().cut(first.endpoint);
    game.run(30000, 1000, [&] { return host.played == 1000 && second.played == 1000; });
    EXPECT_EQ(host.played, 1000);
    EXPECT_EQ(second.played, 1000);
    EXPECT_NE(host.said().find("machine 2 (worm 2) was silent for 5 s and is dropped"),
              std::string::npos)
        << host.said();
    EXPECT_NE(second.said().find("machine 2 (worm 2) was silent"), std::string::npos);
    EXPECT_EQ(first.p().game_end(), GameEnd::kConnectionLost);
    EXPECT_NE(first.said().find("nothing was heard from the host for 5 s"), std::string::npos)
        << first.said();
    EXPECT_EQ(first.said().find("the host left"), std::string::npos);
}

// A player that sends keys of a worm not its own is dropped with a message to it and to
// everyone, and the game goes on: it does not wait for that player's keys for ever.
TEST(Protocol, APlayerSendingAnotherWormsKeysIsDroppedAndTheGameGoesOn) {
    SimGame game;
    SimMachine& host = game.host(host_settings(3));
    SimMachine& cheat = game.join(join_settings(0x02), {10});
    SimMachine& honest = game.join(join_settings(0x04), {10});
    ASSERT_TRUE(game.start());
    game.run(1000, 600);
    Message forged;
    forged.type = MessageType::kInput;
    forged.frame = static_cast<std::uint32_t>(cheat.played + 20);
    forged.frame_count = 1;
    forged.inputs[0] = keys_of("q");  // worm 1's key, from worm 2's machine
    send_raw(cheat, forged, netplay::Channel::kQuick);
    game.run(20000, 600, [&] { return host.played == 600 && honest.played == 600; });
    EXPECT_EQ(host.played, 600);
    EXPECT_EQ(honest.played, 600);
    EXPECT_NE(host.said().find("machine 2 (worm 2) sent keys of a worm not its own and is "
                               "dropped"),
              std::string::npos)
        << host.said();
    EXPECT_EQ(cheat.p().game_end(), GameEnd::kDropped);
    EXPECT_NE(cheat.said().find("the host dropped this machine: machine 2 (worm 2) sent keys"),
              std::string::npos)
        << cheat.said();
    EXPECT_EQ(host.p().drops().malformed, 1);
}

// A machine slow to send its first second of keys (a window opening, files read under a
// sanitizer) has kFirstKeysLimitMs, not kNoKeysLimitMs: ten seconds without keys at the start do
// not drop it, but it is dropped once the longer limit has passed.
TEST(Protocol, APlayerSlowToSendItsFirstKeysIsWaitedForLonger) {
    SimGame game;
    SimMachine& host = game.host(host_settings(2));
    SimMachine& slow = game.join(join_settings(0x02), {10});
    slow.typing = false;
    ASSERT_TRUE(game.start());
    game.run(10000, 300);
    EXPECT_EQ(slow.p().game_end(), GameEnd::kNone) << host.said();
    EXPECT_EQ(host.said().find("sent no keys"), std::string::npos) << host.said();
    game.run(netplay::kFirstKeysLimitMs, 300);
    EXPECT_EQ(slow.p().game_end(), GameEnd::kDropped) << host.said();
    EXPECT_NE(host.said().find("machine 2 (worm 2) sent no keys"), std::string::npos)
        << host.said();
}

// A player that stays connected, answering pings, but sends no keys is dropped after
// kNoKeysLimitMs; the game waited for it no longer than that.
TEST(Protocol, APlayerThatSendsNoKeysIsDroppedAfterTheLimit) {
    SimGame game;
    SimMachine& host = game.host(host_settings(3));
    SimMachine& idle = game.join(join_settings(0x02), {10});
    SimMachine& other = game.join(join_settings(0x04), {10});
    ASSERT_TRUE(game.start());
    game.run(1000, 500);
    idle.typing = false;
    const double stopped = game.clock().now_ms();
    game.run(30000, 500, [&] { return host.played == 500 && other.played == 500; });
    EXPECT_EQ(host.played, 500);
    EXPECT_EQ(other.played, 500);
    EXPECT_NE(host.said().find("machine 2 (worm 2) sent no keys for 5 s and is dropped"),
              std::string::npos)
        << host.said();
    EXPECT_EQ(idle.p().game_end(), GameEnd::kDropped);
    EXPECT_LT(host.p().waits().longest_ms, netplay::kNoKeysLimitMs + 500);
    EXPECT_LT(game.clock().now_ms() - stopped, 500 * netplay::kFrameMs + 6000);
}

// A watcher whose state differs is told and dropped; the players play on. Players whose
// states differ still stop the game, as the session tests show.
TEST(Protocol, AWatcherThatDisagreesIsToldAndDroppedAndThePlayersPlayOn) {
    SimGame game;
    SimMachine& host = game.host(host_settings(2));
    SimMachine& player = game.join(join_settings(0x02), {10});
    SimMachine& watcher = game.join(join_settings(0, Role::kWatcher), {10});
    watcher.digest = [](long frame) { return frame < 100 ? frame * 7919ull : 1ull; };
    ASSERT_TRUE(game.start());
    game.run(20000, 400, [&] { return host.played == 400 && player.played == 400; });
    EXPECT_EQ(host.played, 400);
    EXPECT_EQ(player.played, 400);
    EXPECT_EQ(host.p().game_end(), GameEnd::kNone);
    EXPECT_EQ(player.p().game_end(), GameEnd::kNone);
    EXPECT_NE(host.said().find("machine 3 (watching) saw another game state than the players "
                               "and is dropped"),
              std::string::npos)
        << host.said();
    EXPECT_EQ(watcher.p().game_end(), GameEnd::kMismatch);
    EXPECT_NE(watcher.said().find("differed in frame 100"), std::string::npos) << watcher.said();
}

// Strangers that connect and never say hello hold no more than kMaxPending slots, each
// pushed out by the next or timed out after kPendingLimitMs, and counted; a real machine
// that connects after the flood gets in.
TEST(Protocol, StrangersThatNeverSayHelloDoNotLockTheLobby) {
    SimGame game;
    SimMachine& host = game.host(host_settings(2));
    for (int i = 0; i < 30; ++i) {
        game.stranger({10});
        game.run(1, 0);
    }
    game.run(30, 0);
    EXPECT_EQ(host.endpoint->open_peers(), netplay::kMaxPending);
    SimMachine& joiner = game.join(join_settings(0x02), {10});
    game.run(1000, 0, [&] { return joiner.joiner->joined(); });
    EXPECT_TRUE(joiner.joiner->joined()) << joiner.joiner->join_error();
    game.run(netplay::kPendingLimitMs + 100, 0);
    EXPECT_EQ(host.p().drops().pending, 30);
    EXPECT_EQ(host.endpoint->open_peers(), 1);
}

// Answers to pings never sent, or with numbers made up, do not count as round trips: the
// input delay follows the real round trip. An answer held back counts at most as
// kRoundTripCeilingMs.
TEST(Protocol, ForgedOrHeldBackPingAnswersDoNotSetTheDelay) {
    SimGame game;
    SimMachine& host = game.host(host_settings(2));
    SimMachine& joiner = game.join(join_settings(0x02), {20});
    game.run(300, 0);
    for (std::uint32_t stamp = 0; stamp < 200; ++stamp) {
        Message pong;
        pong.type = MessageType::kPong;
        pong.stamp = stamp * 977;
        send_raw(joiner, pong, netplay::Channel::kQuick);
    }
    ASSERT_TRUE(game.start());
    EXPECT_GE(host.p().drops().forged, 190);
    EXPECT_LT(host.host->round_trip_ms(), 50);
    EXPECT_EQ(host.p().game().input_delay, netplay::input_delay_for(40));
}

// With a password, both sides prove it and every message after the join carries a tag of
// the connection's key: a message without one (a forged leave, a forged ping answer) is
// dropped and counted, and changes nothing.
TEST(Protocol, WithAPasswordMessagesWithoutTheirTagChangeNothing) {
    SimGame game;
    HostSettings settings = host_settings(2);
    settings.password = netplay::Password("swordfish");
    SimMachine& host = game.host(settings);
    JoinSettings join = join_settings(0x02);
    join.password = netplay::Password("swordfish");
    SimMachine& joiner = game.join(join, {10});
    ASSERT_TRUE(game.start());
    game.run(1000, 300);
    Message leave;
    leave.type = MessageType::kLeave;
    leave.frame = 100;
    send_raw(joiner, leave, netplay::Channel::kReliable);
    Message pong;
    pong.type = MessageType::kPong;
    send_raw(joiner, pong, netplay::Channel::kQuick);
    game.run(10000, 300, [&] { return game.all_played(300); });
    EXPECT_EQ(host.played, 300);
    EXPECT_EQ(joiner.played, 300);
    EXPECT_EQ(host.said().find("left"), std::string::npos) << host.said();
    EXPECT_EQ(host.p().drops().forged, 2);
    EXPECT_EQ(joiner.frames, host.frames);
}

struct PasswordCase {
    const char* name;
    const char* host_password;  // null: none
    const char* join_password;
    const char* error;
};

void PrintTo(const PasswordCase& row, std::ostream* out) {
    *out << row.name;
}

class PasswordJoin : public ::testing::TestWithParam<PasswordCase> {};

TEST_P(PasswordJoin, IsRefusedSayingWhy) {
    const PasswordCase& c = GetParam();
    SimGame game;
    HostSettings settings = host_settings(2);
    if (c.host_password != nullptr) settings.password = netplay::Password(c.host_password);
    game.host(settings);
    JoinSettings join = join_settings(0x02);
    if (c.join_password != nullptr) join.password = netplay::Password(c.join_password);
    SimMachine& joiner = game.join(join, {10});
    game.run(2000, 0, [&] { return joiner.joiner->join_failed(); });
    ASSERT_TRUE(joiner.joiner->join_failed());
    EXPECT_EQ(joiner.joiner->join_error(), c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Protocol, PasswordJoin,
    ::testing::Values(PasswordCase{"Wrong", "swordfish", "swordfisH",
                                   "the host refused the join: wrong password"},
                      PasswordCase{"Missing", "swordfish", nullptr,
                                   "the host wants a password: give it with --password-file FILE"},
                      // A host that knows no password cannot pass for the one that does.
                      PasswordCase{
                          "HostWithout", nullptr, "swordfish",
                          "the host asks for no password, though this machine has one: it may not "
                          "be the host meant"}),
    [](const ::testing::TestParamInfo<PasswordCase>& info) {
        return std::string(info.param.name);
    });

// Guesses from one address wait a second after the first wrong one, twice as long after
// each further one: a guess that comes sooner is refused unheard, even with the right
// password; another address is heard at once.
TEST(Protocol, PasswordGuessesFromOneAddressAreSlowedDown) {
    SimGame game;
    HostSettings settings = host_settings(8);
    settings.password = netplay::Password("swordfish");
    SimMachine& host = game.host(settings);
    const auto guess = [&](const char* password, const char* from) {
        JoinSettings join = join_settings(0);
        join.password = netplay::Password(password);
        SimMachine& joiner = game.join(join, {10}, from);
        game.run(3000, 0, [&] { return joiner.joiner->joined() || joiner.joiner->join_failed(); });
        return joiner.joiner->joined();
    };
    EXPECT_FALSE(guess("guess 1", "mallory"));
    EXPECT_FALSE(guess("swordfish", "mallory"));  // within the second
    EXPECT_TRUE(guess("swordfish", "alice"));
    game.run(1000, 0);
    EXPECT_TRUE(guess("swordfish", "mallory"));
    EXPECT_EQ(host.p().drops().guesses, 2);
}

// A room of a relay hears every machine from the relay transport's one loopback address:
// there a stranger's wrong guess turns away nobody after it, and is still counted.
TEST(Protocol, PasswordGuessesThroughARelayDoNotSlowTheNextJoiners) {
    SimGame game;
    HostSettings settings = host_settings(8);
    settings.password = netplay::Password("swordfish");
    settings.loopback = true;
    SimMachine& host = game.host(settings);
    const auto guess = [&](const char* password) {
        JoinSettings join = join_settings(0);
        join.password = netplay::Password(password);
        SimMachine& joiner = game.join(join, {10}, "127.0.0.1");
        game.run(3000, 0, [&] { return joiner.joiner->joined() || joiner.joiner->join_failed(); });
        return joiner.joiner->joined();
    };
    EXPECT_FALSE(guess("guess 1"));
    EXPECT_TRUE(guess("swordfish"));
    EXPECT_TRUE(guess("swordfish"));
    EXPECT_EQ(host.p().drops().guesses, 1);
}

// The frames a machine played from `first` on, as the host played them.
std::vector<std::string> host_frames_from(const SimMachine& host, long first, long count) {
    const auto begin = host.frames.begin() + (first - 1);
    return std::vector<std::string>(begin, begin + count);
}

// A watcher that joins the game begun gets the host's state before a frame and follows from
// there: the frames it plays are the host's from that frame on, and the players never wait.
// With a password, so that the state's pieces travel with their tags.
TEST(Protocol, AWatcherJoiningMidGameFollowsFromTheHostsState) {
    SimGame game;
    HostSettings settings = host_settings(2);
    settings.password = netplay::Password("swordfish");
    SimMachine& host = game.host(settings);
    host.keys = typing_every(7, "q");
    JoinSettings join = join_settings(0x02);
    join.password = netplay::Password("swordfish");
    SimMachine& player = game.join(join, {30, 10, 0.05});
    player.keys = typing_every(5, "z");
    ASSERT_TRUE(game.start());
    game.run(5000, 1500);
    JoinSettings watch = join_settings(0, Role::kWatcher);
    watch.password = netplay::Password("swordfish");
    SimMachine& watcher = game.join(watch, {30, 10, 0.05});
    game.run(30000, 1500, [&] { return game.all_played(1500); });
    ASSERT_TRUE(watcher.began) << watcher.said() << host.said();
    const long first = watcher.first_frame;
    EXPECT_GT(first, 300);
    EXPECT_EQ(watcher.p().game().state, state_of(first));
    EXPECT_EQ(watcher.played, 1500) << watcher.said();
    EXPECT_EQ(watcher.frames, host_frames_from(host, first, 1500 - first + 1));
    EXPECT_EQ(player.frames, host.frames);
    EXPECT_NE(host.said().find("machine 3 (watching) watches from frame " + std::to_string(first)),
              std::string::npos)
        << host.said();
    EXPECT_LT(host.p().waits().longest_ms, 200);
}

// A player cut off is dropped, and within 30 s comes back to its worm from the host's
// state: its keys count again from the frame the host names, on every machine.
TEST(Protocol, APlayerDroppedComesBackToItsWormsFromAState) {
    SimGame game;
    SimMachine& host = game.host(host_settings(3));
    SimMachine& lost = game.join(join_settings(0x02), {10});
    SimMachine& other = game.join(join_settings(0x04), {10});
    other.keys = typing_every(3, "c");
    ASSERT_TRUE(game.start());
    game.run(2000, 3000);
    game.network().cut(lost.endpoint);
    game.run(8000, 3000);
    ASSERT_NE(host.said().find("machine 2 (worm 2) was silent for 5 s"), std::string::npos);
    SimMachine& back = game.join(join_settings(0x02), {10});
    back.keys = typing_every(4, "z");
    game.run(60000, 3000, [&] { return host.played == 3000 && back.played == 3000; });
    ASSERT_TRUE(back.began) << back.said();
    EXPECT_EQ(back.p().game().you, 1);
    const std::string said = host.said();
    const std::size_t at = said.find("machine 2 (worm 2) came back; its keys count from frame ");
    ASSERT_NE(at, std::string::npos) << said;
    const long from = std::stol(said.substr(at + 56));
    EXPECT_NE(other.said().find("came back; its keys count from frame " + std::to_string(from)),
              std::string::npos);
    EXPECT_EQ(back.frames, host_frames_from(host, back.first_frame, 3000 - back.first_frame + 1));
    EXPECT_EQ(other.frames, host.frames);
    // Its keys count from that frame on, and only from there.
    const auto z_frames = [&](long first, long last) {
        long count = 0;
        for (long f = first; f <= last; ++f) {
            count += host.frames[f - 1].find('z') != std::string::npos ? 1 : 0;
        }
        return count;
    };
    EXPECT_EQ(z_frames(back.first_frame, from - 1), 0);
    EXPECT_GT(z_frames(from, 3000), 100);
}

// After 30 s the worms are no longer kept for it: the join is refused.
TEST(Protocol, APlayerDroppedLongerThanTheLimitCannotComeBack) {
    SimGame game;
    game.host(host_settings(3));
    SimMachine& lost = game.join(join_settings(0x02), {10});
    game.join(join_settings(0x04), {10});
    ASSERT_TRUE(game.start());
    game.run(1000, 20000);
    game.network().cut(lost.endpoint);
    game.run(netplay::kSilenceLimitMs + netplay::kRejoinLimitMs + 1000, 20000);
    SimMachine& late = game.join(join_settings(0x02), {10});
    game.run(2000, 20000, [&] { return late.joiner->join_failed(); });
    EXPECT_EQ(late.joiner->join_error(), "the host refused the join: the game has already begun");
}

}  // namespace
}  // namespace netplay_test
