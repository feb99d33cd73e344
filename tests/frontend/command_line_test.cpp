// The command line of tarvelix: options before or after the game's argument, in both
// spellings, and a one-line message naming what is wrong.
#include "frontend/command_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace frontend {
namespace {

// Feeds argument lists to parse_command_line and checks either the settings it fills in or the
// exact message it refuses them with. The parse helper puts a program name in front and passes the
// list on in the form main receives. Three tables, for ordinary lines, lines for play across
// machines and refused lines, each drive one parameterized test that makes its own Options. The
// single tests between them cover settings the tables have no column for, and some parse several
// lines into one Options, so they also rely on a later line not being affected by an earlier one.
bool parse(const std::vector<std::string>& arguments, Options* options, std::string* error) {
    std::vector<const char*> argv = {"tarvelix"};
    // These pointers belong to the strings in arguments, which the caller keeps alive until the
    // parse is over. The loop must go by reference, since a copy of the string would be gone after
    // its turn.
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    return parse_command_line(static_cast<int>(argv.size()), argv.data(), options, error);
}

// One accepted line and the settings expected from it. The rows below fill the fields by position,
// so a new field belongs at the end with a default, or every row has to change.
struct GoodLine {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits and underscores.
    const char* name;
    std::vector<std::string> arguments;
    // Tells an empty argument from none at all: the rows "nothing" and "empty_argument" both
    // expect an empty game_argument and differ here.
    bool has_game_argument;
    const char* game_argument;
    bool classic;
    const char* record;
    const char* replay;
    // Rows without --repeat expect 150 ms here and 4 frames in period, the values used when the
    // option is absent.
    int delay_ms;
    int period;
    // Vsync is on unless switched off, so only the rows about --vsync spell this out.
    bool vsync = true;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// GoodLine. Without it a failure would show the parameter as raw bytes instead of the row's name.
void PrintTo(const GoodLine& line, std::ostream* os) {
    *os << line.name;
}

class GoodCommandLine : public ::testing::TestWithParam<GoodLine> {};

TEST_P(GoodCommandLine, Reads) {
    const GoodLine& line = GetParam();
    Options options;
    std::string error;
    // A refused line ends the test here with its message, since the settings would mean nothing
    // then.
    ASSERT_TRUE(parse(line.arguments, &options, &error)) << error;
    EXPECT_EQ(options.has_game_argument, line.has_game_argument);
    EXPECT_EQ(options.game_argument, line.game_argument);
    EXPECT_EQ(options.classic, line.classic);
    EXPECT_EQ(options.record_file, line.record);
    EXPECT_EQ(options.replay_file, line.replay);
    EXPECT_EQ(options.repeat_delay_ms, line.delay_ms);
    EXPECT_EQ(options.repeat_period_frames, line.period);
    EXPECT_EQ(options.vsync, line.vsync);
}

// The value begins after the first equals sign, so --record=x=y gives the file x=y. An option that
// needs a value takes the next argument even when it starts with a dash, as -r.keys does. After a
// bare -- nothing is an option any more, so --help becomes the game's argument there. The repeat
// rows sit on the edges of the accepted ranges, 0 and 5000 ms, 1 and 350 frames; the refused table
// holds the values just beyond.
INSTANTIATE_TEST_SUITE_P(
    Lines, GoodCommandLine,
    ::testing::Values(
        GoodLine{"nothing", {}, false, "", false, "", "", 150, 4},
        GoodLine{"argument", {"17"}, true, "17", false, "", "", 150, 4},
        GoodLine{"empty_argument", {""}, true, "", false, "", "", 150, 4},
        GoodLine{
            "option_after", {"17", "--record", "a.keys"}, true, "17", false, "a.keys", "", 150, 4},
        GoodLine{
            "option_before", {"--record", "a.keys", "17"}, true, "17", false, "a.keys", "", 150, 4},
        GoodLine{"equals", {"--replay=b.keys", "3"}, true, "3", false, "", "b.keys", 150, 4},
        GoodLine{"value_with_equals", {"--record=x=y"}, false, "", false, "x=y", "", 150, 4},
        GoodLine{"value_starting_with_dash",
                 {"--record", "-r.keys"},
                 false,
                 "",
                 false,
                 "-r.keys",
                 "",
                 150,
                 4},
        GoodLine{"repeat", {"--repeat", "200:5"}, false, "", false, "", "", 200, 5},
        GoodLine{"repeat_limits", {"--repeat=0:350"}, false, "", false, "", "", 0, 350},
        GoodLine{"repeat_largest_delay", {"--repeat=5000:1"}, false, "", false, "", "", 5000, 1},
        GoodLine{"classic", {"--classic", "26"}, true, "26", true, "", "", 150, 4},
        GoodLine{"vsync_off", {"--vsync", "off", "17"}, true, "17", false, "", "", 150, 4, false},
        GoodLine{"vsync_on", {"--vsync=on"}, false, "", false, "", "", 150, 4, true},
        GoodLine{"dash_argument_after_end", {"--", "-x"}, true, "-x", false, "", "", 150, 4},
        GoodLine{"options_end_before_argument",
                 {"--classic", "--", "--help"},
                 true,
                 "--help",
                 true,
                 "",
                 "",
                 150,
                 4}),
    [](const auto& info) { return std::string(info.param.name); });

// Across machines: --host's optional port, which a two-character game argument never is,
// and the host's address with or without its port.
struct NetplayLine {
    const char* name;
    std::vector<std::string> arguments;
    // At most one of host, join and watch is set in a row, as the parser refuses a line that asks
    // for two of them.
    bool host;
    bool join;
    bool watch;
    // The port to listen on for a host, the port to connect to otherwise; 7470 when none is given.
    // A host may ask for 0, which --join refuses.
    int port;
    // The host's name without the port, so box:7471 is expected as box here and 7471 in port. It
    // stays empty for a hosting line.
    const char* address;
    // Filled only in hosting rows, because a joiner who gives a game argument is refused: it comes
    // from the host.
    const char* game_argument;
};

// Needed beside the overload for GoodLine, as GoogleTest picks the printer by the parameter's
// type.
void PrintTo(const NetplayLine& line, std::ostream* os) {
    *os << line.name;
}

class NetplayCommandLine : public ::testing::TestWithParam<NetplayLine> {};

TEST_P(NetplayCommandLine, Reads) {
    const NetplayLine& line = GetParam();
    Options options;
    std::string error;
    // The message is streamed so that a row refused by mistake shows the parser's reason.
    ASSERT_TRUE(parse(line.arguments, &options, &error)) << error;
    EXPECT_EQ(options.host, line.host);
    EXPECT_EQ(options.join, line.join);
    EXPECT_EQ(options.watch, line.watch);
    EXPECT_EQ(options.port, line.port);
    EXPECT_EQ(options.address, line.address);
    EXPECT_EQ(options.game_argument, line.game_argument);
}

// What follows a bare --host is told apart by its form: 17 is a display mode and a number of
// worms, so it stays the game's argument and the port stays 7470, while the four digits of 9000
// make a port. With --host=0 the value is a port in any case. The watch row uses 7471 so that the
// default port cannot pass for the one given.
INSTANTIATE_TEST_SUITE_P(
    Lines, NetplayCommandLine,
    ::testing::Values(
        NetplayLine{"host_alone", {"--host"}, true, false, false, 7470, "", ""},
        NetplayLine{"host_then_argument", {"--host", "17"}, true, false, false, 7470, "", "17"},
        NetplayLine{
            "host_port_argument", {"--host", "9000", "17"}, true, false, false, 9000, "", "17"},
        NetplayLine{"host_equals_any_port", {"17", "--host=0"}, true, false, false, 0, "", "17"},
        NetplayLine{"join_default_port", {"--join", "box"}, false, true, false, 7470, "box", ""},
        NetplayLine{
            "join_port", {"--join=10.0.0.2:9000"}, false, true, false, 9000, "10.0.0.2", ""},
        NetplayLine{"watch", {"--watch", "box:7471"}, false, false, true, 7471, "box", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLine, ClaimsWormsAndDelay) {
    Options options;
    std::string error;
    ASSERT_TRUE(parse({"--join=a", "--worms=2,4", "--password-file", "p"}, &options, &error))
        << error;
    // Worm n is bit n - 1 of the mask: worm 2 gives 0x02 and worm 4 gives 0x08, together 0x0A.
    EXPECT_EQ(options.worms, 0x0A);
    EXPECT_EQ(options.password_file, "p");
    // The same Options was filled by a --join line before. Host and join exclude each other, so
    // this succeeds only if the earlier choice does not count.
    ASSERT_TRUE(parse({"--host", "--local-players=3", "--input-delay=2"}, &options, &error))
        << error;
    EXPECT_EQ(options.local_players, 3);
    EXPECT_EQ(options.input_delay, 2);
    EXPECT_FALSE(options.lockstep);  // rollback unless asked
    // 60 frames is the most --input-delay takes, and only in lockstep; in rollback anything above
    // 2 is refused.
    ASSERT_TRUE(parse({"--host", "--lockstep", "--input-delay=60"}, &options, &error)) << error;
    EXPECT_EQ(options.input_delay, 60);
    EXPECT_TRUE(options.lockstep);
    // A joiner may set its own rollback limit, though --input-delay is refused from it as the
    // host's business.
    ASSERT_TRUE(parse({"--join=a", "--max-rollback=3"}, &options, &error)) << error;
    EXPECT_EQ(options.max_rollback, 3);
}

// Through a relay: the host names none of its ports, joiners and watchers a room's code.
TEST(CommandLine, TakesARelayAndARoomsCode) {
    Options options;
    std::string error;
    ASSERT_TRUE(parse({"--host", "17", "--relay", "relay.example:9000"}, &options, &error))
        << error;
    EXPECT_TRUE(options.host);
    EXPECT_EQ(options.relay, "relay.example");
    EXPECT_EQ(options.relay_port, 9000);
    EXPECT_EQ(options.game_argument, "17");
    // A fresh Options, so that the relay's port 9000 from the host's line cannot be mistaken for
    // the default checked below.
    Options joiner;
    ASSERT_TRUE(parse({"--join", "kxrfbt", "--relay", "relay.example"}, &joiner, &error)) << error;
    EXPECT_EQ(joiner.address, "kxrfbt");
    // Without a port the relay is expected on 7471, not on the 7470 used for a direct connection.
    EXPECT_EQ(joiner.relay_port, 7471);
}

TEST(CommandLine, BotsNameTheWormsTheComputerSteers) {
    Options options;
    std::string error;
    // A level belongs to the one worm it is attached to: 4 is easy, while 3 has none and gets the
    // hard level. The argument matters too, as bots must be worms of the game, and 18 has 8 of
    // them.
    ASSERT_TRUE(parse({"--bots", "3,4:easy", "18"}, &options, &error)) << error;
    ASSERT_EQ(options.bots.size(), 2u);
    EXPECT_EQ(options.bots[0].worm, 3);
    EXPECT_EQ(options.bots[0].level, bots::Level::kHard);
    EXPECT_EQ(options.bots[1].worm, 4);
    EXPECT_EQ(options.bots[1].level, bots::Level::kEasy);
    // Recording a game with bots is allowed; only --replay refuses them, because the recording
    // already holds their keys.
    ASSERT_TRUE(parse({"18", "--record=r.keys", "--bots=8:normal"}, &options, &error)) << error;
    ASSERT_EQ(options.bots.size(), 1u);
    EXPECT_EQ(options.bots[0].level, bots::Level::kNormal);
    // An empty line must clear the bot left by the line before, not keep it or add to it.
    ASSERT_TRUE(parse({}, &options, &error)) << error;
    EXPECT_TRUE(options.bots.empty());
}

// --first-to is the match's points, and nothing of play across machines.
TEST(CommandLine, FirstToSetsTheMatchsPoints) {
    Options options;
    std::string error;
    // The points must not be taken for the game's argument: 3 belongs to the option and 02 is the
    // argument.
    ASSERT_TRUE(parse({"--first-to", "3", "02"}, &options, &error)) << error;
    EXPECT_EQ(options.first_to, 3);
    EXPECT_EQ(options.game_argument, "02");
    EXPECT_EQ(options.password_file, "");
}

// --names: each name in worm order, an empty one leaving that worm unnamed, UTF-8 counted by
// characters.
TEST(CommandLine, NamesGoToTheWormsInOrder) {
    Options options;
    std::string error;
    // The two commas in a row leave an empty name for worm 2, which keeps Jörg at worm 3 instead
    // of moving him up.
    ASSERT_TRUE(parse({"--names", "Ann,,J\xC3\xB6rg", "03"}, &options, &error)) << error;
    EXPECT_EQ(options.names, (std::vector<std::string>{"Ann", "", "J\xC3\xB6rg"}));
    // Twelve characters of two bytes each, 24 bytes in all: exactly at the limit of 12 characters,
    // and refused if bytes were counted.
    ASSERT_TRUE(parse({"--names="
                       "\xC3\xA5\xC3\xA5\xC3\xA5\xC3\xA5\xC3\xA5\xC3\xA5\xC3\xA5\xC3\xA5\xC3\xA5"
                       "\xC3\xA5\xC3\xA5\xC3\xA5"},
                      &options, &error))
        << error;
    EXPECT_EQ(options.names.size(), 1u);
}

TEST(CommandLine, HelpAndVersion) {
    Options options;
    std::string error;
    for (const char* help : {"--help", "-h"}) {
        // Help is recognised after a game argument as well, not only when it stands alone.
        ASSERT_TRUE(parse({"17", help}, &options, &error)) << error;
        EXPECT_TRUE(options.help);
    }
    ASSERT_TRUE(parse({"--version"}, &options, &error)) << error;
    EXPECT_TRUE(options.version);
    // The loop above left help set in this Options, so this fails if a parse does not start from
    // the defaults.
    EXPECT_FALSE(options.help);
}

// One refused line and the message it must produce.
struct BadLine {
    const char* name;
    std::vector<std::string> arguments;
    // Compared as a whole, including the quoted input, so a reworded message has to be changed
    // here as well.
    const char* message;
};

// Names the refused row in a failure report, in the same way as for the two tables above.
void PrintTo(const BadLine& line, std::ostream* os) {
    *os << line.name;
}

class BadCommandLine : public ::testing::TestWithParam<BadLine> {};

TEST_P(BadCommandLine, IsRefusedWithAMessageNamingIt) {
    const BadLine& line = GetParam();
    Options options;
    std::string error;
    // Were the line accepted, there would be no message to compare, so the test stops here.
    ASSERT_FALSE(parse(line.arguments, &options, &error));
    EXPECT_EQ(error, line.message);
}

// Number rows lie just outside a range: 5001 ms, 351 frames, port 65536, 61 frames of delay, 10000
// points. Bartholomew123 has 14 characters where 12 are allowed. An unknown option is named
// without its value, so --fast=yes is reported as --fast. A bare --host followed by 80 is refused
// because two digits are too few for a port there and 8 is no display mode. Bots are checked
// against the game's worms: 15 has 5, so worm 6 is too many, and without an argument there are 2.
INSTANTIATE_TEST_SUITE_P(
    Lines, BadCommandLine,
    ::testing::Values(
        BadLine{"unknown", {"17", "--fast"}, "unknown option '--fast'"},
        BadLine{"unknown_with_value", {"--fast=yes"}, "unknown option '--fast'"},
        BadLine{"single_dash", {"-"}, "unknown option '-'"},
        BadLine{"old_usage_dash", {"-5"}, "unknown option '-5'"},
        BadLine{"missing_value", {"17", "--record"}, "--record needs a value"},
        BadLine{"empty_value", {"--replay="}, "--replay needs a file name"},
        BadLine{"flag_with_value", {"--classic=1"}, "--classic takes no value"},
        BadLine{"twice", {"--record", "a", "--record=b"}, "--record given twice"},
        BadLine{"two_arguments", {"17", "26"}, "one game argument only, not '17' and '26'"},
        BadLine{"first_to_zero",
                {"--first-to", "0"},
                "--first-to takes a number of points, 1 to 9999, not '0'"},
        BadLine{"first_to_too_many",
                {"--first-to=10000"},
                "--first-to takes a number of points, 1 to 9999, not '10000'"},
        BadLine{"repeat_without_colon",
                {"--repeat", "150"},
                "--repeat takes DELAY_MS:FRAMES, 0 to 5000 ms and 1 to 350 frames, not '150'"},
        BadLine{"repeat_zero_frames",
                {"--repeat=150:0"},
                "--repeat takes DELAY_MS:FRAMES, 0 to 5000 ms and 1 to 350 frames, not '150:0'"},
        BadLine{"repeat_too_long",
                {"--repeat=5001:4"},
                "--repeat takes DELAY_MS:FRAMES, 0 to 5000 ms and 1 to 350 frames, not '5001:4'"},
        BadLine{"repeat_too_many_frames",
                {"--repeat=1:351"},
                "--repeat takes DELAY_MS:FRAMES, 0 to 5000 ms and 1 to 350 frames, not '1:351'"},
        BadLine{"repeat_signed",
                {"--repeat=-1:4"},
                "--repeat takes DELAY_MS:FRAMES, 0 to 5000 ms and 1 to 350 frames, not '-1:4'"},
        BadLine{"repeat_huge",
                {"--repeat=99999999999:4"},
                "--repeat takes DELAY_MS:FRAMES, 0 to 5000 ms and 1 to 350 frames, "
                "not '99999999999:4'"},
        BadLine{"record_and_replay",
                {"--record=a", "--replay=b"},
                "--record and --replay cannot be used together"},
        BadLine{"classic_and_record",
                {"--classic", "--record=a"},
                "--record cannot be used with --classic"},
        BadLine{"classic_and_repeat",
                {"--repeat=1:1", "--classic"},
                "--repeat cannot be used with --classic"},
        BadLine{"vsync_neither", {"--vsync", "yes"}, "--vsync takes on or off, not 'yes'"},
        BadLine{"names_too_long",
                {"--names", "Ann,Bartholomew123"},
                "--names takes up to 8 names apart by commas, each of up to 12 characters, not "
                "'Ann,Bartholomew123'"},
        BadLine{"names_nine",
                {"--names=a,b,c,d,e,f,g,h,i"},
                "--names takes up to 8 names apart by commas, each of up to 12 characters, not "
                "'a,b,c,d,e,f,g,h,i'"},
        BadLine{"names_control",
                {"--names=a\tb"},
                "--names takes up to 8 names apart by commas, each of up to 12 characters, not "
                "'a\tb'"},
        BadLine{"classic_and_names",
                {"--classic", "--names=a"},
                "--names cannot be used with --classic"},
        BadLine{"vsync_upper_case", {"--vsync=ON"}, "--vsync takes on or off, not 'ON'"},
        BadLine{"vsync_missing", {"--vsync"}, "--vsync needs a value"},
        BadLine{"classic_and_vsync",
                {"--classic", "--vsync=off"},
                "--vsync cannot be used with --classic"},
        BadLine{"classic_and_host",
                {"--classic", "--host"},
                "--classic cannot be used with --host, --join or --watch: playing across "
                "machines needs the front end"},
        BadLine{"host_and_join", {"--host", "--join=a"}, "give one of --host, --join and --watch"},
        BadLine{
            "replay_across", {"--join=a", "--replay=k"}, "--replay cannot be used across machines"},
        BadLine{"match_across",
                {"--host", "--first-to=3"},
                "--first-to cannot be used across machines"},
        BadLine{"joiner_argument",
                {"17", "--join", "a"},
                "the game's argument comes from the host, not '17'"},
        BadLine{"joiner_delay", {"--join=a", "--input-delay=3"}, "--input-delay is for the host"},
        BadLine{"watcher_worms",
                {"--watch=a", "--worms=2"},
                "a watcher steers no worms: no --worms or --local-players"},
        BadLine{"worms_and_players",
                {"--host", "--worms=2", "--local-players=1"},
                "give --worms or --local-players, not both"},
        BadLine{"worms_alone", {"--worms=2"}, "--worms is for --host, --join or --watch"},
        BadLine{"bad_worm",
                {"--host", "--worms=9"},
                "--worms wants worm numbers 1 to 8 separated by commas, not '9'"},
        BadLine{"port_too_large", {"--host=65536"}, "'65536' is not a UDP port, 0 to 65535"},
        // Before, this hosted on port 7470 with "80" as the game's argument.
        BadLine{"host_short_port",
                {"--host", "80"},
                "'80' after --host is neither a port (three to five digits; --host=80 for this "
                "one) nor a game's argument (a display mode 0 to 3, then 2 to 8 worms)"},
        BadLine{"join_port_zero", {"--join=a:0"}, "'0' is not a UDP port, 1 to 65535"},
        BadLine{"join_no_host", {"--join", ":7470"}, "--join needs a host, not ':7470'"},
        BadLine{"delay_too_long",
                {"--host", "--input-delay=61"},
                "--input-delay takes 0 to 60 frames, not '61'"},
        BadLine{"rollback_delay",
                {"--host", "--input-delay=3"},
                "--input-delay takes 0 to 2 frames in rollback (more with --lockstep)"},
        BadLine{"lockstep_max_rollback",
                {"--join=a", "--lockstep", "--max-rollback=3"},
                "--max-rollback is for rollback, not --lockstep"},
        BadLine{"delay_zero",
                {"--host", "--lockstep", "--input-delay=0"},
                "in lockstep --input-delay takes 1 to 60 frames, not 0"},
        BadLine{"lockstep_alone", {"--lockstep"}, "--lockstep is for --host, --join or --watch"},
        BadLine{"relay_alone", {"--relay", "r"}, "--relay is for --host, --join or --watch"},
        BadLine{"relay_host_port",
                {"--host=7470", "--relay", "r"},
                "through a relay the host listens on no port: give --host alone"},
        BadLine{"relay_join_address",
                {"--join", "box", "--relay", "r"},
                "--join takes a room's code (six letters) with --relay, not 'box'"},
        BadLine{"relay_watch_look_alike",
                {"--watch", "KXRFBO", "--relay", "r"},
                "--watch takes a room's code (six letters) with --relay, not 'KXRFBO'"},
        BadLine{"bots_twice", {"--bots=1", "--bots=2"}, "--bots given twice"},
        BadLine{"bots_level",
                {"--bots", "2:expert"},
                "--bots: worm 2's level is easy, normal or hard, not 'expert'"},
        BadLine{"bot_not_in_the_game",
                {"15", "--bots", "4,6"},
                "--bots names worm 6, but the game has 5 worms"},
        BadLine{"bot_without_argument",
                {"--bots", "3"},
                "--bots names worm 3, but the game has 2 worms"},
        BadLine{"bots_across",
                {"--host", "--bots=2"},
                "--bots cannot be used across machines: each machine steers its players' worms "
                "only"},
        BadLine{
            "classic_and_bots", {"--classic", "--bots=2"}, "--bots cannot be used with --classic"},
        BadLine{"bots_and_replay",
                {"--replay=k", "--bots=2"},
                "--bots cannot be used with --replay: a recording holds its bots' keys"},
        BadLine{"password_in_clear",
                {"--host", "--password=x"},
                "--password would show the password to every user of this computer; put it in a "
                "file and give --password-file FILE"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace frontend
