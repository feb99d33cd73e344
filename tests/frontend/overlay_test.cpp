// The overlay drawn for given scenes compared with committed pictures (a failing comparison
// writes actual, expected and difference PNGs), and a whole match of the real game on the
// headless machine: the holds it makes, and the standings at its end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "file_comparison.h"
#include "files/png_pictures.h"
#include "files/whole_files.h"
#include "frontend/match_events.h"
#include "frontend/match_overlay.h"
#include "frontend/overlay_drawing.h"
#include "frontend/session.h"
#include "frontend/sound_effects.h"
#include "game/start.h"
#include "support/headless_fixture.h"
#include "tarvelix/headless.h"

namespace frontend {
namespace {

const std::string kGoldenFolder = TARVELIX_OVERLAY_GOLDEN;
const std::string kDataFolder = TARVELIX_DATA_FILES;

OverlayFont game_font() {
    std::vector<std::uint8_t> font;
    std::string error;
    EXPECT_TRUE(files::read_whole_file(kDataFolder + "/fontcmca.dat", 4096, &font, &error))
        << error;
    return font;
}

// The layer as a palettised picture: its colours numbered as they first appear, clear
// pixels in magenta (index 0), which the overlay never draws.
png_pictures::Picture as_picture(const std::vector<std::uint8_t>& rgba, int width, int height) {
    png_pictures::Picture picture;
    picture.width = width;
    picture.height = height;
    picture.palette.assign(768, 0);
    picture.palette[0] = 255;
    picture.palette[2] = 255;
    std::map<std::uint32_t, int> indices;
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        if (rgba[i + 3] == 0) {
            picture.pixels.push_back(0);
            continue;
        }
        const std::uint32_t colour = rgba[i] << 16 | rgba[i + 1] << 8 | rgba[i + 2];
        auto found = indices.find(colour);
        if (found == indices.end()) {
            const int index = static_cast<int>(indices.size()) + 1;
            EXPECT_LT(index, 256) << "more than 255 colours in the overlay";
            found = indices.emplace(colour, index).first;
            picture.palette[3 * index] = rgba[i];
            picture.palette[3 * index + 1] = rgba[i + 1];
            picture.palette[3 * index + 2] = rgba[i + 2];
        }
        picture.pixels.push_back(static_cast<std::uint8_t>(found->second));
    }
    return picture;
}

WormView worm(int number, Rgb colour, const char* left, const char* right, int x, int y, int points,
              int round_points) {
    WormView view;
    view.number = number;
    view.colour = colour;
    view.left = left;
    view.right = right;
    view.head_x = x;
    view.head_y = y;
    view.points = points;
    view.round_points = round_points;
    return view;
}

// Three worms of a 640 x 400 game: worm 3 on a controller, worm 6 with its a-diaeresis key.
OverlayScene three_worms(OverlayScreen screen) {
    OverlayScene scene;
    scene.screen = screen;
    scene.picture_width = 640;
    scene.picture_height = 400;
    scene.worms = {worm(0, {252, 84, 84}, "Q", "W", 10, 10, 2, 0),
                   worm(2, {84, 252, 84}, "PAD", "", 630, 10, 5, 1),
                   worm(5, {84, 84, 252}, "\xC3\x84", "'", 330, 210, 2, 1)};
    return scene;
}

// Eight worms of a 640 x 400 game at their start places, four of them in a heap round the
// middle, each with its heading.
OverlayScene eight_worms_at_the_start() {
    OverlayScene scene;
    scene.screen = OverlayScreen::kCountdown;
    scene.countdown = 3;
    scene.picture_width = 640;
    scene.picture_height = 400;
    const struct {
        const char* left;
        const char* right;
        int x, y;
        float heading;
        Rgb colour;
    } worms[] = {
        {"Q", "W", 10, 10, 0.25f, {252, 84, 84}},
        {"Z", "X", 630, 390, 1.25f, {84, 252, 84}},
        {"C", "V", 630, 10, 0.75f, {84, 84, 252}},
        {"N", "M", 10, 390, 1.75f, {252, 252, 84}},
        {"K", "L", 310, 190, 1.0f, {252, 84, 252}},
        {"\xC3\x84", "'", 330, 210, 0.0f, {84, 252, 252}},
        {"1", "2", 310, 210, 1.0f, {252, 168, 84}},
        {"8", "9", 330, 190, 0.0f, {168, 168, 252}},
    };
    for (int n = 0; n < 8; ++n) {
        WormView view =
            worm(n, worms[n].colour, worms[n].left, worms[n].right, worms[n].x, worms[n].y, 0, 0);
        view.heading = worms[n].heading;
        scene.worms.push_back(view);
    }
    return scene;
}

// The same worms during a round with points, the scoreboard asked for with Tab.
OverlayScene eight_worms_on_tab() {
    OverlayScene scene = eight_worms_at_the_start();
    scene.screen = OverlayScreen::kScoreStrip;
    for (WormView& worm : scene.worms) worm.points = (worm.number * 5) % 8;
    return scene;
}

// Tab's scoreboard lies along the picture's top and leaves the rest of the arena in view.
TEST(OverlayScoreStrip, LeavesAllButTheTopOfTheArenaClear) {
    const hooks::OverlayArea area = {640, 480, 0, 0, 640, 480};
    const std::vector<std::uint8_t> layer = draw_overlay(eight_worms_on_tab(), area, game_font());
    int lowest_drawn = -1;
    for (int row = 0; row < area.height; ++row) {
        for (int column = 0; column < area.width; ++column) {
            if (layer[(static_cast<std::size_t>(row) * area.width + column) * 4 + 3] != 0)
                lowest_drawn = row;
        }
    }
    EXPECT_GT(lowest_drawn, 0) << "nothing drawn";
    EXPECT_LT(lowest_drawn, area.height / 8) << "the strip covers the arena down to this row";
}

struct GoldenCase {
    const char* name;
    OverlayScene scene;
    hooks::OverlayArea area;
};

void PrintTo(const GoldenCase& c, std::ostream* os) {
    *os << c.name;
}

std::string golden_case_name(const testing::TestParamInfo<GoldenCase>& info) {
    return info.param.name;
}

// A window of 640 x 480 shows the 640 x 400 picture at 4:3 over its whole height.
const hooks::OverlayArea kWindow640 = {640, 480, 0, 0, 640, 480};
// A wide window of 1280 x 768: borders left and right of a 1024 x 768 picture.
const hooks::OverlayArea kWideWindow = {1280, 768, 128, 0, 1024, 768};

std::vector<GoldenCase> golden_cases() {
    OverlayScene countdown = three_worms(OverlayScreen::kCountdown);
    countdown.countdown = 3;
    OverlayScene scoreboard = three_worms(OverlayScreen::kScoreboard);
    scoreboard.first_to = 10;
    OverlayScene paused = three_worms(OverlayScreen::kNone);
    paused.paused = true;
    // Worm 3 is on a controller, whose Start resumes too; a screenshot was just saved.
    OverlayScene paused_by_controller = paused;
    paused_by_controller.start_resumes = true;
    paused_by_controller.notice = "saved tarvelix-003.png";
    OverlayScene won = three_worms(OverlayScreen::kWinner);
    won.first_to = 5;
    won.winner = 2;
    OverlayScene crash = three_worms(OverlayScreen::kRoundEnd);
    crash.worms[0].crashed = true;
    crash.worms[0].crash_x = 200;
    crash.worms[0].crash_y = 150;
    crash.worms[2].crashed = true;
    crash.worms[2].crash_x = 500;
    crash.worms[2].crash_y = 300;
    crash.last_crash = 5;
    crash.survivor = 2;
    return {{"round_start", countdown, kWindow640},
            {"round_start_wide", countdown, kWideWindow},
            {"score_screen", scoreboard, kWindow640},
            {"paused", paused, kWindow640},
            {"match_won", won, kWideWindow},
            {"round_end", crash, kWindow640},
            {"round_start_eight", eight_worms_at_the_start(), kWindow640},
            {"score_strip_eight", eight_worms_on_tab(), kWindow640},
            {"paused_by_controller_with_notice", paused_by_controller, kWindow640}};
}

class OverlayGolden : public testing::TestWithParam<GoldenCase> {};

TEST_P(OverlayGolden, LayerEqualsTheCommittedPicture) {
    const GoldenCase& c = GetParam();
    const std::vector<std::uint8_t> layer = draw_overlay(c.scene, c.area, game_font());
    ASSERT_EQ(layer.size(), 4u * c.area.width * c.area.height);
    // In the build folder (the test's working folder): kept there when the pictures differ.
    const std::string out = std::string("overlay-output/") + c.name;
    std::filesystem::create_directories(out);
    const std::string actual = out + "/layer.png";
    std::string error;
    ASSERT_TRUE(
        png_pictures::write_png(actual, as_picture(layer, c.area.width, c.area.height), &error))
        << error;
    std::string difference;
    const bool same = golden::compare_picture_files(actual, kGoldenFolder + "/" + c.name + ".png",
                                                    out, c.name, &difference);
    EXPECT_TRUE(same) << difference;
    if (same) std::filesystem::remove_all(out);
}

INSTANTIATE_TEST_SUITE_P(Scenes, OverlayGolden, testing::ValuesIn(golden_cases()),
                         golden_case_name);

TEST(OverlayText, KeyLabelsBecomeTheFontsCharactersAndUnknownOnesAQuestionMark) {
    EXPECT_EQ(to_code_page("Q"), "Q");
    EXPECT_EQ(to_code_page("\xC3\x84"), "\x8E");   // A with diaeresis
    EXPECT_EQ(to_code_page("\xE2\x82\xAC"), "?");  // the euro sign, not in the font
}

TEST(OverlayRanking, MostPointsFirstAndEqualsByWormNumber) {
    const std::vector<WormView> worms = {worm(0, {}, "", "", 0, 0, 3, 0),
                                         worm(1, {}, "", "", 0, 0, 7, 0),
                                         worm(2, {}, "", "", 0, 0, 3, 0)};
    EXPECT_EQ(ranking(worms), (std::vector<int>{1, 0, 2}));
}

// A whole match of two worms without keys, first to 2, in a child process: the game ends by
// itself at the winner's screen, and its standings follow the game's report.
std::string play_match(int first_to, int* status) {
    char scratch[] = "/tmp/tarvelix-match-XXXXXX";
    EXPECT_NE(mkdtemp(scratch), nullptr);
    const std::string output = std::string(scratch) + "/out.txt";
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(kDataFolder.c_str()) != 0) _exit(126);
        const int file = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(file, 1);
        reset_display_state();
        SessionSettings settings;
        settings.match.first_to = first_to;
        start_session(settings);
        std::atexit([] { std::fputs(final_standings().c_str(), stdout); });
        const char* argv[] = {"tarvelix", "02"};
        game_main(2, argv);
    }
    waitpid(child, status, 0);
    std::vector<std::uint8_t> bytes;
    std::string error;
    files::read_whole_file(output, 1 << 20, &bytes, &error);
    std::filesystem::remove_all(scratch);
    return std::string(bytes.begin(), bytes.end());
}

TEST(Match, FirstToTwoEndsWithTheWinnersStandingAfterTheReport) {
    int status = -1;
    const std::string output = play_match(2, &status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::size_t report = output.find("Program errormsg = NO ERRORS\n");
    ASSERT_NE(report, std::string::npos) << output;
    // Without keys worm 2 wins every round of two worms from the start places.
    EXPECT_EQ(output.substr(report + std::string("Program errormsg = NO ERRORS\n").size()),
              "1. worm 2 (Z X): 2 points, winner\n2. worm 1 (Q W): 0 points\n");
}

// The sounds of a match of two worms without keys, first to 1, in a child process: each as
// "effect picture ticks" (the picture and the ticks given when it was heard), one a line.
std::string match_sounds() {
    char scratch[] = "/tmp/tarvelix-match-sounds-XXXXXX";
    EXPECT_NE(mkdtemp(scratch), nullptr);
    const std::string output = std::string(scratch) + "/out.txt";
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(kDataFolder.c_str()) != 0) _exit(126);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        static std::string path;
        path = output;
        reset_display_state();
        SessionSettings settings;
        settings.match.first_to = 1;
        start_session(settings);
        std::atexit([] {
            const std::map<Effect, const char*> names = {
                {Effect::kCrash, "crash"},        {Effect::kPointsScored, "points"},
                {Effect::kRoundEnd, "round_end"}, {Effect::kCountdown, "countdown"},
                {Effect::kCountdownEnd, "go"},    {Effect::kWinner, "winner"}};
            std::string lines;
            for (const tarvelix::headless::Sound& sound : tarvelix::headless::sounds()) {
                std::string name = "unknown";
                for (const auto& [effect, effect_name] : names) {
                    if (sound.samples == synthesise(effect)) name = effect_name;
                }
                lines += name + " " + std::to_string(sound.frame) + " " +
                         std::to_string(sound.ticks) + "\n";
            }
            std::FILE* file = std::fopen(path.c_str(), "w");
            if (file == nullptr) _exit(125);
            std::fputs(lines.c_str(), file);
            std::fclose(file);
        });
        const char* argv[] = {"tarvelix", "02"};
        game_main(2, argv);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::vector<std::uint8_t> bytes;
    std::string error;
    files::read_whole_file(output, 1 << 20, &bytes, &error);
    std::filesystem::remove_all(scratch);
    return std::string(bytes.begin(), bytes.end());
}

struct HeardSound {
    std::string effect;
    std::uint64_t picture;
    std::uint64_t ticks;
};

// The countdown's steps and its end are heard at the ticks that show them, over the round's
// held first picture; the crash with the picture after it; the fanfare as the winner's
// screen follows the round's end.
TEST(Match, CountdownStepsTheRoundsStartAndTheWinnerAreHeardWhenShown) {
    std::istringstream lines(match_sounds());
    std::vector<HeardSound> heard;
    // The points a crash gives are another matter than the match's own sounds.
    for (HeardSound sound; lines >> sound.effect >> sound.picture >> sound.ticks;) {
        if (sound.effect != "points") heard.push_back(sound);
    }
    std::vector<std::string> effects;
    for (const HeardSound& sound : heard) effects.push_back(sound.effect);
    ASSERT_EQ(effects, (std::vector<std::string>{"countdown", "countdown", "countdown", "go",
                                                 "crash", "round_end", "winner"}));
    for (int step = 1; step <= 3; ++step) {
        EXPECT_EQ(heard[step].picture, heard[0].picture) << "the countdown holds one picture";
        EXPECT_EQ(heard[step].ticks - heard[step - 1].ticks,
                  static_cast<std::uint64_t>(kCountdownStepTicks))
            << "step " << step;
    }
    EXPECT_GT(heard[4].picture, heard[3].picture) << "the round was played after the start";
    EXPECT_EQ(heard[6].picture, heard[5].picture) << "the round's last picture stays";
    EXPECT_EQ(heard[6].ticks - heard[5].ticks, static_cast<std::uint64_t>(kRoundEndTicks));
}

class MatchHolds : public HeadlessTest {
  protected:
    void TearDown() override { reset_session(); }
};

// The holds of one round, seen at the machine's ticks: the first picture of each round kept
// for the countdown, the last one for the round's end, then the scoreboard's hold.
TEST_F(MatchHolds, CountdownAndRoundEndKeepThePictureOnShow) {
    SessionSettings settings;
    start_session(settings);
    static int kept_ticks = 0;
    kept_ticks = 0;
    static std::vector<OverlayScreen> screens;
    screens.clear();
    tarvelix::headless::on_tick([] {
        if (tarvelix::headless::picture_kept()) ++kept_ticks;
        // The layer shown is the picture's size, 640 x 400, with opaque pixels drawn.
        if (overlay_scene().screen == OverlayScreen::kCountdown &&
            (tarvelix::headless::overlay_width() != 640 ||
             tarvelix::headless::overlay_height() != 400 ||
             std::none_of(tarvelix::headless::overlay_pixels().begin(),
                          tarvelix::headless::overlay_pixels().end(),
                          [](std::uint8_t byte) { return byte == 255; }))) {
            _exit(4);
        }
        const OverlayScreen screen = overlay_scene().screen;
        if (screens.empty() || screens.back() != screen) screens.push_back(screen);
        if (round_view().round == 2) hooks::request_end();
    });
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(kDataFolder.c_str()) != 0) _exit(126);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        std::atexit([] {
            const bool order =
                screens ==
                std::vector<OverlayScreen>{OverlayScreen::kNone,       OverlayScreen::kCountdown,
                                           OverlayScreen::kNone,       OverlayScreen::kRoundEnd,
                                           OverlayScreen::kScoreboard, OverlayScreen::kCountdown};
            // Countdown, round end, score screen; the second countdown cut by the end.
            const int expected =
                kCountdownSteps * kCountdownStepTicks + kRoundEndTicks + kScoreScreenExtraTicks;
            if (!order) {
                for (const OverlayScreen screen : screens)
                    std::fprintf(stderr, "%d ", static_cast<int>(screen));
            }
            _exit(order ? (kept_ticks >= expected ? 0 : 2) : 3);
        });
        const char* argv[] = {"tarvelix", "02"};
        game_main(2, argv);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "2: too few ticks held, 3: the screens came in another order, 4: no layer shown";
}

// Tab during a round shows the scoreboard over the moving game, and Tab again takes it away;
// the game's clock goes on meanwhile.
TEST_F(MatchHolds, TabDuringARoundTogglesTheScoreboardWithoutHoldingTheGame) {
    SessionSettings settings;
    start_session(settings);
    static int step = 0;
    static std::uint64_t frames_at_tab = 0;
    step = 0;
    tarvelix::headless::on_tick([] {
        const bool playing = round_view().round == 1 && !match_overlay_holding();
        const OverlayScreen screen = overlay_scene().screen;
        if (step == 0 && playing && tarvelix::headless::frames_completed() > 20) {
            frames_at_tab = tarvelix::headless::frames_completed();
            tarvelix::headless::press_key(1, '\t', '\t', 0x0F);
            tarvelix::headless::release_key(1);
            step = 1;
        } else if (step == 1 && tarvelix::headless::frames_completed() > frames_at_tab + 10) {
            if (screen != OverlayScreen::kScoreStrip || tarvelix::headless::overlay_width() == 0)
                _exit(3);
            if (tarvelix::headless::picture_kept() || tarvelix::headless::held()) _exit(4);
            tarvelix::headless::press_key(1, '\t', '\t', 0x0F);
            tarvelix::headless::release_key(1);
            step = 2;
        } else if (step == 2 && tarvelix::headless::frames_completed() > frames_at_tab + 20) {
            if (screen != OverlayScreen::kNone || tarvelix::headless::overlay_width() != 0)
                _exit(5);
            _exit(0);
        }
    });
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(kDataFolder.c_str()) != 0) _exit(126);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        std::atexit([] { _exit(2); });
        const char* argv[] = {"tarvelix", "02"};
        game_main(2, argv);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "2: the game ended before both presses, 3: no scoreboard after Tab, 4: the game "
           "was held, 5: the scoreboard stayed after Tab again";
}

// The score screen shows the scoreboard for its three seconds (the hold, then the game's own
// second under it); a steering key cuts both short, on to the next round's countdown.
TEST_F(MatchHolds, TheScoreboardStaysThreeSecondsUnlessASteeringKeyGoesOn) {
    const struct {
        const char* name;
        int key_at_tick;  // of the scoreboard's; -1: no key
        int fewest_ticks;
        int most_ticks;
    } cases[] = {
        {"no key", -1, kScoreScreenExtraTicks + 68, kScoreScreenExtraTicks + 75},
        {"q in the hold", 20, 20, 24},
        {"q in the game's second", kScoreScreenExtraTicks + 10, kScoreScreenExtraTicks + 10,
         kScoreScreenExtraTicks + 14},
    };
    for (const auto& c : cases) {
        static int key_at = 0;
        static int board_ticks = 0;
        key_at = c.key_at_tick;
        board_ticks = 0;
        const pid_t child = fork();
        if (child == 0) {
            SessionSettings settings;
            start_session(settings);
            tarvelix::headless::on_tick([] {
                const OverlayScreen screen = overlay_scene().screen;
                if (round_view().round == 2 ||
                    (board_ticks > 0 && screen != OverlayScreen::kScoreboard))
                    _exit(board_ticks < 250 ? board_ticks : 250);
                if (screen != OverlayScreen::kScoreboard) return;
                if (board_ticks++ == key_at) {
                    tarvelix::headless::press_key(1, 'q', 'q', 0x10);
                    tarvelix::headless::release_key(1);
                }
            });
            if (chdir(kDataFolder.c_str()) != 0) _exit(254);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            drive_game("02");
            _exit(255);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << c.name;
        const int ticks = WEXITSTATUS(status);
        EXPECT_GE(ticks, c.fewest_ticks) << c.name;
        EXPECT_LE(ticks, c.most_ticks) << c.name;
    }
}

}  // namespace
}  // namespace frontend
