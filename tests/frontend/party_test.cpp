// The party's parts without a machine: the lobby's seats, names and keys, the settings file
// (kept, damaged, empty, from a later version, in a folder that takes no file) and the names
// of a party's recordings.
#include "frontend/party.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <ostream>
#include <set>
#include <sstream>
#include <string>

#include "frontend/lobby.h"
#include "frontend/settings_file.h"

namespace frontend {
namespace {

// Drives a Lobby value with made-up key presses and held keys, then reads its seats, names, key
// pairs and message. The settings tests start with text alone, through format_settings and
// parse_settings, and go on to real files in a temporary folder through save_settings and
// load_settings. Both halves of those share sample_choices as the value to keep and expect_same as
// the comparison.
constexpr std::uint8_t kEnter = 0x1C;
constexpr std::uint8_t kBackspace = 0x0E;
constexpr std::uint8_t kEscape = 0x01;
constexpr std::uint8_t kF2 = 0x3C;
constexpr std::uint8_t kF3 = 0x3D;
constexpr std::uint8_t kDown = 0x50;
constexpr std::uint8_t kRight = 0x4D;
constexpr std::uint8_t kDelete = 0x53;
constexpr std::uint8_t kQ = 0x10, kW = 0x11, kZ = 0x2C, kX = 0x2D, kK = 0x25, kL = 0x26;
constexpr std::uint8_t kBracket = 0x1A;  // beside P: å on a Nordic keyboard

// The lobby asks about keys through the plain function held, which carries no state of its own, so
// the keys it reports lie here.
std::set<std::uint8_t> g_held;

bool held(std::uint8_t scan) {
    return g_held.count(scan) != 0;
}

// One look at the keyboard with these keys down. They are let go afterwards, so a later join does
// not see them still held.
void join(Lobby* lobby, std::set<std::uint8_t> keys) {
    g_held = keys;
    join_held_pairs(lobby, held);
    g_held.clear();
}

// Keys known by their scan code, such as the arrows, Delete and F2, leave the character at its
// default; letters, Enter and Backspace give their own.
LobbyRequest press(Lobby* lobby, std::uint8_t scan, std::uint8_t character = 224) {
    return lobby_key(lobby, {character, scan, false});
}

TEST(Lobby, PlayersJoinByHoldingBothKeysInTheOrderTheyCome) {
    Lobby lobby;
    join(&lobby, {kK});
    EXPECT_EQ(seated_worms(lobby), 0) << "one key of a pair is not a join";
    join(&lobby, {kK, kL});
    // K and L are still down from the join before and must not seat their pair again. Seats follow
    // the order of joining, not the pairs' numbers: pair 4 comes first, then pair 0.
    join(&lobby, {kQ, kW, kK, kL});
    ASSERT_EQ(seated_worms(lobby), 2) << "a pair seated twice";
    EXPECT_EQ(lobby.seats[0].pair, 4);  // k l
    EXPECT_EQ(lobby.seats[1].pair, 0);  // q w
    EXPECT_EQ(game_argument(lobby), "02");
}

TEST(Lobby, StartsWithTwoWormsAtLeast) {
    Lobby lobby;
    join(&lobby, {kQ, kW});
    // With one worm seated, Enter makes no request and leaves a message instead; the second pair
    // turns the same key into a start.
    EXPECT_EQ(press(&lobby, kEnter, 13), LobbyRequest::kNone);
    EXPECT_FALSE(lobby.message.empty());
    join(&lobby, {kZ, kX});
    EXPECT_EQ(press(&lobby, kEnter, 13), LobbyRequest::kStart);
    EXPECT_EQ(press(&lobby, kEscape, 27), LobbyRequest::kEnd);
}

TEST(Lobby, ASeatLeftLetsTheLaterOnesMoveUpWithTheirNames) {
    Lobby lobby;
    join(&lobby, {kQ, kW});
    join(&lobby, {kZ, kX});
    // Names lie beside the seats by index. Removing seat 0 brings pair 1 and "Bob" down to index 0
    // and must empty index 1, or "Bob" would stand there twice.
    lobby.names = {"Ann", "Bob"};
    press(&lobby, kDown);
    press(&lobby, kDown);  // seat 1
    press(&lobby, kDelete);
    EXPECT_EQ(seated_worms(lobby), 1);
    EXPECT_EQ(lobby.seats[0].pair, 1);
    EXPECT_EQ(lobby.names[0], "Bob");
    EXPECT_EQ(lobby.names[1], "");
}

TEST(Lobby, NamesAreTypedAsUtf8UpToTwelveCharacters) {
    Lobby lobby;
    join(&lobby, {kQ, kW});
    lobby.chosen = kFirstSeatLine;
    press(&lobby, kF2);
    ASSERT_EQ(lobby.task, LobbyTask::kNaming);
    press(&lobby, 0x10, 'q');  // a steering key types, and joins nobody meanwhile
    join(&lobby, {kZ, kX});
    EXPECT_EQ(seated_worms(lobby), 1);
    // One typed byte, 132, is stored as the two bytes C3 A4. The Backspace after it must take both
    // away, since half a character would leave broken UTF-8.
    press(&lobby, 0x28, 132);  // code page 437's a-diaeresis
    EXPECT_EQ(lobby.names[0], "q\xC3\xA4");
    press(&lobby, kBackspace, 8);
    EXPECT_EQ(lobby.names[0], "q");
    // After the "q" there is room for 11 more characters, so the last 9 of these 20 presses change
    // nothing.
    for (int i = 0; i < 20; ++i) press(&lobby, 0x1E, 'a');
    EXPECT_EQ(lobby.names[0], "q" + std::string(11, 'a'));
    press(&lobby, kEnter, 13);
    EXPECT_EQ(lobby.task, LobbyTask::kNone);
}

TEST(Lobby, NewKeysAreRefusedWhenTakenOrNotForSteering) {
    Lobby lobby;
    join(&lobby, {kQ, kW});
    lobby.chosen = kFirstSeatLine;
    press(&lobby, kF3);
    ASSERT_EQ(lobby.task, LobbyTask::kRemapLeft);
    // Nobody has joined with worm 2's pair, yet its keys count as taken: a pair keeps its keys
    // whether seated or not.
    press(&lobby, kZ, 'z');  // worm 2's
    EXPECT_EQ(lobby.message, "that key is taken");
    press(&lobby, kEnter, 13);
    EXPECT_EQ(lobby.message, "that key cannot steer");
    press(&lobby, 0x19, 'p');  // the pause's
    EXPECT_EQ(lobby.message, "that key cannot steer");
    press(&lobby, kW, 'w');  // its own right key may become its left one, once free
    EXPECT_EQ(lobby.message, "that key is taken");
    // The refusals left the task waiting for a left key. This first accepted one frees Q and moves
    // the task on to the right key, which is why Q passes next.
    press(&lobby, kBracket, 134);
    ASSERT_EQ(lobby.task, LobbyTask::kRemapRight);
    press(&lobby, kQ, 'q');  // the old left key, now free
    EXPECT_EQ(lobby.task, LobbyTask::kNone);
    EXPECT_EQ(lobby.pairs[0].left.scan, kBracket);
    EXPECT_EQ(lobby.pairs[0].left.character, 134);
    EXPECT_EQ(lobby.pairs[0].right.scan, kQ);
}

TEST(Lobby, ControllersJoinByAButtonAndAreToldApartByName) {
    Lobby lobby;
    // The last argument tells a button that joins (false) from one that starts the match (true).
    // Pad numbers follow the seats, not the ids 7 and 9: once 7 is gone, 9 is called PAD 1.
    lobby_controller_button(&lobby, 7, false);
    lobby_controller_button(&lobby, 9, false);
    EXPECT_EQ(seat_name(lobby, 0), "PAD 1");
    EXPECT_EQ(seat_name(lobby, 1), "PAD 2");
    EXPECT_EQ(lobby_controller_button(&lobby, 9, true), LobbyRequest::kStart);
    lobby_controller_removed(&lobby, 7);
    EXPECT_EQ(seated_worms(lobby), 1);
    EXPECT_EQ(seat_name(lobby, 0), "PAD 1");
}

TEST(Lobby, ComputerWormsOnlyWhereOffered) {
    Lobby lobby;
    lobby.chosen = kFirstSeatLine;
    // Without the offer this press must leave the seat empty; the two presses after the offer then
    // end at a computer worm of level 1.
    press(&lobby, kRight);
    EXPECT_EQ(seated_worms(lobby), 0);
    lobby.computers_offered = true;
    press(&lobby, kRight);
    press(&lobby, kRight);
    ASSERT_EQ(lobby.seats[0].kind, SeatKind::kComputer);
    EXPECT_EQ(lobby.seats[0].level, 1);
}

TEST(Lobby, ModeAndMatchLengthWrapAround) {
    Lobby lobby;
    lobby.chosen = kModeLine;
    // A step left past the first mode lands on 3, the highest the settings file accepts; a step
    // right from a match length of 20 comes round to 0.
    EXPECT_EQ(press(&lobby, 0x4B), LobbyRequest::kModeChanged);
    EXPECT_EQ(lobby.mode, 3);
    lobby.chosen = kFirstToLine;
    lobby.first_to = 20;
    press(&lobby, kRight);
    EXPECT_EQ(lobby.first_to, 0);
}

// The first match keeps the given path, and later ones put their number before the extension. A
// dot in a folder's name, as in "dir.x/party", or at the start of the file's name begins no
// extension, so there the number goes at the end.
TEST(PartyRecordings, EachMatchHasItsOwnFile) {
    EXPECT_EQ(party_recording_path("party.keys", 1), "party.keys");
    EXPECT_EQ(party_recording_path("party.keys", 2), "party-2.keys");
    EXPECT_EQ(party_recording_path("dir.x/party", 3), "dir.x/party-3");
    EXPECT_EQ(party_recording_path(".keys", 2), ".keys-2");
}

// The first argument is the configuration home and the second the user's home. A relative
// configuration home is passed over for .config under the home, and with neither set the folder is
// empty.
TEST(SettingsFolder, FollowsTheConfigurationHome) {
    EXPECT_EQ(settings_folder("/c", "/h"), "/c/tarvelix");
    EXPECT_EQ(settings_folder("relative", "/h"), "/h/.config/tarvelix");
    EXPECT_EQ(settings_folder(nullptr, nullptr), "");
}

// The name at index 5 has a two-byte character and a space, so writing and reading back must keep
// the whole rest of the line, unlike settings that take one value.
PartyChoices sample_choices() {
    PartyChoices choices;
    choices.mode = 3;
    choices.first_to = 10;
    choices.names[0] = "Ann";
    choices.names[5] = "J\xC3\xB6rg Q";
    choices.pairs[5].left = {0x1A, 134};
    choices.muted = true;
    choices.window_width = 1280;
    choices.window_height = 800;
    choices.full_screen = true;
    return choices;
}

void expect_same(const PartyChoices& a, const PartyChoices& b) {
    EXPECT_EQ(a.mode, b.mode);
    EXPECT_EQ(a.first_to, b.first_to);
    EXPECT_EQ(a.names, b.names);
    EXPECT_EQ(a.muted, b.muted);
    EXPECT_EQ(a.window_width, b.window_width);
    EXPECT_EQ(a.window_height, b.window_height);
    EXPECT_EQ(a.full_screen, b.full_screen);
    for (int pair = 0; pair < kPlayers; ++pair) {
        EXPECT_EQ(a.pairs[pair].left.scan, b.pairs[pair].left.scan) << pair;
        EXPECT_EQ(a.pairs[pair].left.character, b.pairs[pair].left.character) << pair;
        EXPECT_EQ(a.pairs[pair].right.scan, b.pairs[pair].right.scan) << pair;
    }
}

TEST(SettingsText, ReadsWhatItWrites) {
    PartyChoices read;
    std::string problem;
    // Starts as true, so that the parse has to clear it itself for a text of its own version.
    bool newer = true;
    ASSERT_TRUE(parse_settings(format_settings(sample_choices()), &read, &problem, &newer))
        << problem;
    EXPECT_FALSE(newer);
    expect_same(read, sample_choices());
}

struct DamagedText {
    const char* name;
    const char* text;
    const char* problem;
};

void PrintTo(const DamagedText& text, std::ostream* os) {
    *os << text.name;
}

class DamagedSettings : public ::testing::TestWithParam<DamagedText> {};

TEST_P(DamagedSettings, AreRefusedNamingTheLine) {
    // Starts from choices unlike the defaults, so that a refused text can be seen to change
    // nothing, neither by the lines read before the damage nor by a reset.
    PartyChoices read = sample_choices();
    std::string problem;
    bool newer = false;
    EXPECT_FALSE(parse_settings(GetParam().text, &read, &problem, &newer));
    EXPECT_EQ(problem, GetParam().problem);
    expect_same(read, sample_choices());
}

// Lines, seats and worms count from 1 in these texts. In "shared_key" the line itself is well
// formed, but 16:113 is scan 0x10 with 'q', which worm 1 steers with by default; the clash shows
// between pairs, so its message names no line.
INSTANTIATE_TEST_SUITE_P(
    Texts, DamagedSettings,
    ::testing::Values(
        DamagedText{"no_version", "mode 1\n", "line 1: the first setting is not the version"},
        DamagedText{"only_comments", "# x\n", "line 1: no version"},
        DamagedText{"binary",
                    "\x7f"
                    "ELF\x02\x01",
                    "line 1: the first setting is not the version"},
        DamagedText{"mode", "version 1\nmode 4\n", "line 2: mode is 0 to 3, not '4'"},
        DamagedText{"first_to", "version 1\nfirst-to 4\n",
                    "line 2: first-to is not one the lobby offers: '4'"},
        DamagedText{"muted", "version 1\nmuted maybe\n", "line 2: muted is yes or no, not 'maybe'"},
        DamagedText{"window", "version 1\nwindow 0x600\n",
                    "line 2: window is WIDTHxHEIGHT, not '0x600'"},
        DamagedText{"full_screen", "version 1\nfull-screen 1\n",
                    "line 2: full-screen is yes or no, not '1'"},
        DamagedText{"two_values", "version 1\nmode 1 2\n", "line 2: mode takes one value"},
        DamagedText{"unknown", "version 1\ncolour red\n", "line 2: unknown setting 'colour'"},
        DamagedText{"seat", "version 1\nname 9 Ann\n", "line 2: no seat 9"},
        DamagedText{"long_name", "version 1\nname 1 Bartholomew123\n",
                    "line 2: a name of more than 12 characters or control ones"},
        DamagedText{"keys", "version 1\nkeys 1 16:113\n",
                    "line 2: keys are SCAN:CHARACTER SCAN:CHARACTER"},
        DamagedText{"shared_key", "version 1\nkeys 2 16:113 45:120\n", "a key steers two worms"}),
    [](const ::testing::TestParamInfo<DamagedText>& info) { return std::string(info.param.name); });

// A higher version is no error: the settings known here are taken, and newer tells the caller that
// the text came from a later one.
TEST(SettingsText, ALaterVersionIsReadForWhatThisOneKnows) {
    PartyChoices read;
    std::string problem;
    bool newer = false;
    ASSERT_TRUE(parse_settings("version 2\nmode 2\nwindow 800x600\n", &read, &problem, &newer))
        << problem;
    EXPECT_TRUE(newer);
    EXPECT_EQ(read.mode, 2);
}

class SettingsFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the made name over the X's, so this must be a writable array.
        char name[] = "/tmp/tarvelix-settings-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        top_ = name;
        // Neither of the two levels exists yet, so the first save has to make both.
        folder_ = top_ + "/config/tarvelix";
    }
    void TearDown() override {
        // One test takes away the folder's write permission, without which rm could not delete the
        // file inside. The result is ignored, since a test may never have made the folder.
        chmod(folder_.c_str(), 0700);
        std::system(("rm -rf '" + top_ + "'").c_str());
    }
    // Replaces the whole file but makes no folders, so the tests call save_settings first to have
    // them made.
    void write(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    // A file that is not there reads as an empty text.
    std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string file() const { return folder_ + "/settings"; }

    std::string top_;
    std::string folder_;
};

TEST_F(SettingsFile, IsMadeWithItsFoldersAndReadBack) {
    const LoadedSettings none = load_settings(folder_);
    EXPECT_EQ(none.warning, "");
    expect_same(none.choices, PartyChoices{});
    std::string error;
    ASSERT_TRUE(save_settings(folder_, sample_choices(), &error)) << error;
    // The folder above the program's own is made by the save too, and must be open to its owner
    // alone.
    struct stat status {};
    ASSERT_EQ(stat((top_ + "/config").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    const LoadedSettings loaded = load_settings(folder_);
    EXPECT_EQ(loaded.warning, "");
    EXPECT_FALSE(loaded.keep_file);
    expect_same(loaded.choices, sample_choices());
}

TEST_F(SettingsFile, EmptyGivesTheDefaultsQuietly) {
    std::string error;
    ASSERT_TRUE(save_settings(folder_, sample_choices(), &error)) << error;
    // An empty file counts as no settings at all, unlike a text of comments alone, which is
    // refused for having no version.
    write(file(), "");
    const LoadedSettings loaded = load_settings(folder_);
    EXPECT_EQ(loaded.warning, "");
    expect_same(loaded.choices, PartyChoices{});
}

TEST_F(SettingsFile, DamagedIsSetAsideEachTimeUnderANewName) {
    std::string error;
    ASSERT_TRUE(save_settings(folder_, PartyChoices{}, &error)) << error;
    write(file(), "version 1\nmode 9\n");
    LoadedSettings loaded = load_settings(folder_);
    EXPECT_EQ(loaded.warning, file() +
                                  ": line 2: mode is 0 to 3, not '9'; the lobby starts with its "
                                  "defaults and the file is kept as " +
                                  file() + ".damaged");
    EXPECT_FALSE(loaded.keep_file);
    expect_same(loaded.choices, PartyChoices{});
    EXPECT_EQ(read(file() + ".damaged"), "version 1\nmode 9\n");
    // The damaged file was moved, not copied, so its old place is free for a new one.
    EXPECT_NE(access(file().c_str(), F_OK), 0);
    // The name ending in ".damaged" is in use by now, so this second file must go to ".damaged-2"
    // and leave the first copy as it was.
    write(file(), "garbage");
    loaded = load_settings(folder_);
    EXPECT_EQ(read(file() + ".damaged"), "version 1\nmode 9\n") << "an earlier copy replaced";
    EXPECT_EQ(read(file() + ".damaged-2"), "garbage");
}

TEST_F(SettingsFile, ALaterVersionsFileIsNeverWrittenOver) {
    std::string error;
    ASSERT_TRUE(save_settings(folder_, PartyChoices{}, &error)) << error;
    write(file(), "version 7\nmode 1\nwindow 800x600\n");
    const LoadedSettings loaded = load_settings(folder_);
    // keep_file is how the load tells its caller to leave the file alone; the mode is still taken
    // from it, and loading changes none of its bytes.
    EXPECT_TRUE(loaded.keep_file);
    EXPECT_NE(loaded.warning.find("later version"), std::string::npos) << loaded.warning;
    EXPECT_EQ(loaded.choices.mode, 1);
    EXPECT_EQ(read(file()), "version 7\nmode 1\nwindow 800x600\n");
}

// A folder that takes no new file: its older file stays as it was. Root writes into any
// folder whatever its mode, so there the folder's place is a plain file instead.
TEST_F(SettingsFile, AFolderThatTakesNoFileKeepsTheOlderOne) {
    std::string error;
    ASSERT_TRUE(save_settings(folder_, PartyChoices{}, &error)) << error;
    const std::string before = read(file());
    ASSERT_EQ(chmod(folder_.c_str(), 0500), 0);
    std::string folder = folder_;
    // Write access in spite of mode 0500 means the test runs as root. A path below a plain file
    // cannot be made even then, so the save fails in both cases.
    if (access(folder_.c_str(), W_OK) == 0) {
        write(top_ + "/plain", "");
        folder = top_ + "/plain/tarvelix";
    }
    EXPECT_FALSE(save_settings(folder, sample_choices(), &error));
    EXPECT_NE(error, "");
    EXPECT_EQ(read(file()), before);
    // Loads from folder_, not from folder, since the older file lies there in both cases.
    expect_same(load_settings(folder_).choices, PartyChoices{});
}

}  // namespace
}  // namespace frontend
