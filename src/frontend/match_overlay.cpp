// The overlay and the match (see match_overlay.h).
#include "frontend/match_overlay.h"

#include <algorithm>

#include "files/png_pictures.h"
#include "files/shown_text.h"
#include "frontend/controllers.h"
#include "frontend/match_events.h"
#include "frontend/sound.h"
#include "game/start.h"
#include "game/steering.h"
#include "platform/hooks.h"
#include "platform/platform.h"
#include "tarvelix/global_names.h"

namespace frontend {
namespace {

constexpr std::uint8_t kTabScan = 0x0F;
constexpr const char* kControllerSign = "PAD";
constexpr std::uint8_t kLowerADiaeresis = 132;

// A match moves through these in order: kCountdown when a round begins, kRoundEnd after its last
// crash, then either kWinner or, once the score screen's moment is heard, kScoreScreen. Between
// holds the value is kNone and the game runs.
enum class Hold { kNone, kCountdown, kRoundEnd, kScoreScreen, kWinner };

// The module's one state, shared by three inputs: on_moment starts holds, match_overlay_tick
// counts them down, and match_overlay_key can cut one short. Each of them changes fields here and
// then calls show, which derives a fresh scene from this state and the round view. Fields must
// therefore be set before show, begin_hold or end_hold is called, or the layer is drawn from the
// old ones.
struct MatchOverlay {
    MatchSettings settings;
    bool started = false;
    Hold hold = Hold::kNone;
    int ticks_left = 0;
    bool tab_board = false;
    bool scores_next = false;  // the round's end is over: the scoreboard waits for its screen
    bool scores_kept = false;  // the hold is over: the scoreboard stays for the game's second
    bool skip_wait = false;    // a steering key asked to end the score screen's wait
    bool paused = false;
    std::string notice;
    // Worked out anew at each round's end; -1 while nobody has won.
    int winner = -1;
    std::array<Rgb, kPlayers> colours{};
    OverlayScene scene;
    // The area the layer on show was drawn for, compared at each tick to notice a resize.
    hooks::OverlayArea shown_area;
    bool shown = false;
    bool over = false;    // the match's end is asked for
    bool asking = false;  // Escape's question is on show
};

MatchOverlay g_overlay;

// The key's label on the player's layout, or the game's own character in upper case.
std::string label_of(std::uint8_t character) {
    const std::string label = hooks::key_label(character);
    if (!label.empty()) return label;
    // Only ASCII letters are shifted: 'a' (97) becomes 'A' (65).
    if (character >= 'a' && character <= 'z')
        return std::string(1, static_cast<char>(character - 32));
    // The capital letter as two UTF-8 bytes, since the game's own one-byte code for it is not
    // valid UTF-8.
    if (character == kLowerADiaeresis) return "\xC3\x84";
    return std::string(1, static_cast<char>(character));
}

void read_colours() {
    std::uint8_t registers[platform::kPaletteBytes];
    platform::read_colour_registers(registers);
    for (int n = 0; n < kPlayers; ++n) {
        // Three components a colour, with colour 0 skipped: worm 0 reads registers 3 to 5, worm 1
        // reads 6 to 8.
        const int index = 3 * (n + 1);  // worm n is drawn in colour n + 1
        g_overlay.colours[n] = {png_pictures::widen_component(registers[index]),
                                png_pictures::widen_component(registers[index + 1]),
                                png_pictures::widen_component(registers[index + 2])};
    }
}

std::vector<WormView> worm_views() {
    const RoundView& view = round_view();
    // Before the first round: the worms the game was started with.
    const int count = view.round > 0 ? view.worms : std::clamp(players_start, 0, kPlayers);
    std::vector<WormView> worms;
    for (int n = 0; n < count; ++n) {
        WormView worm;
        worm.number = n;
        worm.colour = g_overlay.colours[n];
        const WormLabels& labels = g_overlay.settings.worms[n];
        worm.name = labels.name;
        // A controller goes before the labels from the settings, and those before the game's key
        // table. The left label decides for the pair: when it is empty, the right one from the
        // settings is not used either.
        if (worm_taken(n)) {
            worm.left = kControllerSign;
            worm.right = "";
        } else if (!labels.left.empty()) {
            worm.left = labels.left;
            worm.right = labels.right;
        } else {
            worm.left = label_of(pkey[n].l);
            worm.right = label_of(pkey[n].r);
        }
        worm.head_x = view.head_x[n];
        worm.head_y = view.head_y[n];
        worm.heading = player[n].dir;
        worm.crashed = view.crashed[n];
        worm.crash_x = view.crash_x[n];
        worm.crash_y = view.crash_y[n];
        worm.points = view.points[n];
        worm.round_points = view.points[n] - view.points_at_start[n];
        worms.push_back(worm);
    }
    return worms;
}

// A hold decides the screen alone. Without one, a scoreboard that waits for the score screen or
// outlasts its hold goes before the strip that Tab switches on.
OverlayScreen screen_now() {
    switch (g_overlay.hold) {
        case Hold::kCountdown:
            return OverlayScreen::kCountdown;
        case Hold::kRoundEnd:
            return OverlayScreen::kRoundEnd;
        case Hold::kScoreScreen:
            return OverlayScreen::kScoreboard;
        case Hold::kWinner:
            return OverlayScreen::kWinner;
        case Hold::kNone:
            break;
    }
    if (g_overlay.scores_next || g_overlay.scores_kept) return OverlayScreen::kScoreboard;
    return g_overlay.tab_board ? OverlayScreen::kScoreStrip : OverlayScreen::kNone;
}

void build_scene() {
    const RoundView& view = round_view();
    OverlayScene& scene = g_overlay.scene;
    scene.screen = screen_now();
    scene.picture_width = Vesa.xsize;
    scene.picture_height = Vesa.ysize;
    scene.worms = worm_views();
    // Rounded up, so that each number lasts a full step: 105 to 71 ticks left give 3, 70 to 36
    // give 2, 35 to 1 give 1. The lower bound keeps 0 ticks from giving 0.
    scene.countdown =
        std::max(1, (g_overlay.ticks_left + kCountdownStepTicks - 1) / kCountdownStepTicks);
    scene.survivor = view.survivor;
    scene.last_crash = view.last_crash;
    scene.first_to = g_overlay.settings.first_to;
    scene.winner = g_overlay.winner;
    scene.paused = g_overlay.paused;
    scene.start_resumes = any_worm_taken();
    scene.notice = g_overlay.notice;
    scene.asking_to_leave = g_overlay.asking;
}

// Draws the scene and hands it to the machine; nothing at all while nothing is to be shown
// and nothing was.
void show() {
    build_scene();
    const hooks::OverlayArea area = hooks::overlay_area();
    const bool empty = g_overlay.scene.screen == OverlayScreen::kNone && !g_overlay.scene.paused &&
                       g_overlay.scene.notice.empty() && !g_overlay.scene.asking_to_leave;
    if (empty) {
        // The machine's layer is taken away once, on the change from something to nothing; later
        // empty calls do not touch it.
        if (g_overlay.shown) hooks::show_overlay(nullptr, 0, 0);
        g_overlay.shown = false;
        return;
    }
    const std::vector<std::uint8_t> pixels =
        draw_overlay(g_overlay.scene, area, g_overlay.settings.font);
    hooks::show_overlay(pixels.data(), area.width, area.height);
    g_overlay.shown_area = area;
    g_overlay.shown = true;
}

// With holds off in the settings this returns before changing anything, so the hold stays kNone
// and nothing is drawn. A caller that goes on to act on its hold has to check that it took effect.
// A new hold may replace a running one directly, the picture staying kept throughout.
void begin_hold(Hold hold, int ticks) {
    if (!g_overlay.settings.holds) return;
    g_overlay.hold = hold;
    g_overlay.ticks_left = ticks;
    hooks::keep_picture(true);
    show();
}

// Calls show once the hold is gone, so scores_next and scores_kept must be set beforehand for the
// scoreboard to stay up without a gap.
void end_hold() {
    g_overlay.hold = Hold::kNone;
    hooks::keep_picture(false);
    show();
}

// The match is won at a round's end by a worm that reached the points and leads alone.
int match_winner() {
    if (g_overlay.settings.first_to <= 0) return -1;
    const RoundView& view = round_view();
    int best = -1;
    bool alone = false;
    for (int n = 0; n < view.worms; ++n) {
        if (best < 0 || view.points[n] > view.points[best]) {
            best = n;
            alone = true;
        } else if (view.points[n] == view.points[best]) {
            alone = false;
        }
    }
    return best >= 0 && alone && view.points[best] >= g_overlay.settings.first_to ? best : -1;
}

void end_match() {
    if (g_overlay.settings.end_match != nullptr) {
        g_overlay.settings.end_match();
    } else {
        hooks::request_end();
    }
}

void on_moment(const Moment& moment) {
    if (g_overlay.over) return;
    switch (moment.kind) {
        case MomentKind::kRoundBegins:
            read_colours();
            g_overlay.tab_board = false;
            g_overlay.scores_kept = false;
            // A skip asked for but not taken must not cut short the next score screen.
            g_overlay.skip_wait = false;
            begin_hold(Hold::kCountdown, kCountdownSteps * kCountdownStepTicks);
            // The first step is heard with the round's first picture, which it holds.
            if (g_overlay.hold == Hold::kCountdown) play_effect(Effect::kCountdown);
            break;
        case MomentKind::kCrash:
            break;
        case MomentKind::kRoundEnds:
            g_overlay.tab_board = false;
            // Set before the hold begins, as begin_hold draws the scene with it and hold_ran_out
            // later chooses the winner's screen by it. The round view's points are already up to
            // date when this moment is told.
            g_overlay.winner = match_winner();
            begin_hold(Hold::kRoundEnd, kRoundEndTicks);
            break;
        case MomentKind::kScoreScreen:
            g_overlay.scores_next = false;
            begin_hold(Hold::kScoreScreen, kScoreScreenExtraTicks);
            break;
    }
}

// Chooses what follows a hold whose ticks are used up. A round's end leads to the winner's screen
// if there is a winner, otherwise to the score screen; the winner's screen leads to the match's
// end, with its hold left in place; the countdown and the score screen let the game run on.
void hold_ran_out() {
    if (g_overlay.hold == Hold::kRoundEnd && g_overlay.winner >= 0) {
        begin_hold(Hold::kWinner, kWinnerTicks);
        play_effect(Effect::kWinner);
        return;
    }
    if (g_overlay.hold == Hold::kCountdown) play_effect(Effect::kCountdownEnd);
    if (g_overlay.hold == Hold::kWinner) {
        end_match();
        return;
    }
    // The score screen comes with the next picture: the scoreboard is ready for it, and
    // stays over the game's own second after its hold.
    g_overlay.scores_next = g_overlay.hold == Hold::kRoundEnd;
    g_overlay.scores_kept = g_overlay.hold == Hold::kScoreScreen;
    end_hold();
}

// Compares with the game's key table, not with the labels shown. Before the first round no worms
// are in play, so no key counts.
bool is_steering_key(std::uint8_t character) {
    const int worms = round_view().worms;
    for (int n = 0; n < worms && n < kPlayers; ++n) {
        if (character == pkey[n].l || character == pkey[n].r) return true;
    }
    return false;
}

// The picture's place is compared too, as it can change while the outer size stays the same.
bool same_area(const hooks::OverlayArea& a, const hooks::OverlayArea& b) {
    return a.width == b.width && a.height == b.height && a.picture_x == b.picture_x &&
           a.picture_y == b.picture_y && a.picture_width == b.picture_width &&
           a.picture_height == b.picture_height;
}

}  // namespace

void start_match_overlay(const MatchSettings& settings) {
    // Everything from an earlier match is dropped. Starting again does not double the listener,
    // since listen_to_moments ignores one it already has.
    g_overlay = MatchOverlay{};
    g_overlay.settings = settings;
    g_overlay.started = true;
    listen_to_moments(on_moment);
}

void match_overlay_tick(bool paused) {
    if (!g_overlay.started) return;
    if (paused != g_overlay.paused) {
        g_overlay.paused = paused;
        show();
    }
    // A window of another size gets the layer drawn anew for it.
    if (g_overlay.shown && !same_area(hooks::overlay_area(), g_overlay.shown_area)) show();
    // Pause changes and resizes are handled above this line, so the layer stays right even while
    // the count stands still.
    if (paused || g_overlay.hold == Hold::kNone || g_overlay.over) return;
    // The number last drawn, kept because build_scene overwrites it below. Going from 71 to 70
    // ticks changes 3 to 2, which redraws and sounds; the ticks between do neither.
    const int step_before = g_overlay.scene.countdown;
    if (--g_overlay.ticks_left <= 0) {
        hold_ran_out();
        return;
    }
    if (g_overlay.hold == Hold::kCountdown) {
        build_scene();
        if (g_overlay.scene.countdown != step_before) {
            show();
            play_effect(Effect::kCountdown);
        }
    }
}

bool match_overlay_key(std::uint8_t character, std::uint8_t scan) {
    if (!g_overlay.started) return false;
    // Tab is taken even when it switches nothing, so the game never receives it while the overlay
    // is started.
    if (scan == kTabScan) {
        if (g_overlay.hold == Hold::kNone && round_view().round > 0) {
            g_overlay.tab_board = !g_overlay.tab_board;
            show();
        }
        return true;
    }
    switch (g_overlay.hold) {
        case Hold::kNone:
            // The game's own second of the score screen, the scoreboard still shown.
            if (g_overlay.scores_kept && is_steering_key(character)) g_overlay.skip_wait = true;
            return false;
        case Hold::kCountdown:
        case Hold::kRoundEnd:
            return false;
        case Hold::kScoreScreen:
            if (is_steering_key(character)) {
                // Both flags precede end_hold: the scoreboard then stays through its redraw, and
                // the skip waits for take_score_screen_skip. The key itself still goes on to the
                // game.
                g_overlay.skip_wait = true;
                g_overlay.scores_kept = true;
                end_hold();
            }
            return false;
        case Hold::kWinner:
            end_match();
            return true;
    }
    return false;
}

void set_overlay_notice(const std::string& notice) {
    if (!g_overlay.started || notice == g_overlay.notice) return;
    g_overlay.notice = notice;
    show();
}

// Reading clears the request, so one press skips one wait.
bool take_score_screen_skip() {
    const bool skip = g_overlay.skip_wait;
    g_overlay.skip_wait = false;
    return skip;
}

// Setting over makes on_moment and the tick's countdown return early, so no new hold begins.
// Nothing is redrawn, which leaves the last scene in place.
void match_overlay_stop() {
    g_overlay.over = true;
    hooks::keep_picture(false);
}

// A winner found at the round's end counts only once the winner's screen has replaced the
// round-end hold.
bool match_decided() {
    return g_overlay.over || g_overlay.hold == Hold::kWinner;
}

void match_overlay_ask_leave(bool asking) {
    g_overlay.asking = asking;
    show();
}

bool match_overlay_holding() {
    return g_overlay.hold != Hold::kNone;
}

const OverlayScene& overlay_scene() {
    return g_overlay.scene;
}

// Rebuilds the shared scene but changes only the copy, and leaves the layer on show as it is. The
// winner in it is -1 if nobody has won.
OverlayScene standings_scene() {
    build_scene();
    OverlayScene scene = g_overlay.scene;
    scene.screen = OverlayScreen::kWinner;
    scene.paused = scene.asking_to_leave = false;
    return scene;
}

std::string final_standings() {
    const std::vector<WormView> worms = worm_views();
    const std::vector<int> order = ranking(worms);
    std::string lines;
    for (std::size_t rank = 0; rank < order.size(); ++rank) {
        // The ranking holds positions in worms, not places: an order of 1, 0 puts the second worm
        // on the first line. Equal points still get consecutive numbers.
        const WormView& worm = worms[order[rank]];
        // A worm on a controller has no right label, so it reads "(PAD)" without a trailing space.
        const std::string keys = worm.left + (worm.right.empty() ? "" : " " + worm.right);
        const std::string name = worm.name.empty() ? "" : files::shown_text(worm.name) + ", ";
        lines += std::to_string(rank + 1) + ". " + name + "worm " +
                 std::to_string(worm.number + 1) + " (" + keys +
                 "): " + std::to_string(worm.points) + (worm.points == 1 ? " point" : " points") +
                 (worm.number == g_overlay.winner ? ", winner" : "") + "\n";
    }
    return lines;
}

void reset_match_overlay() {
    g_overlay = MatchOverlay{};
}

}  // namespace frontend
