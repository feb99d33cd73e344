// tarvelix-overlay-pictures [--names A,B,...] ARG FIRST_TO OUT_PREFIX [KEYS]: plays the game
// with its front end on the headless machine (the worms named as --names names them) (argument ARG,
// a match of --first-to FIRST_TO, the key script KEYS typed as a replay types it) and saves, as
// PNGs named OUT_PREFIX followed by round-start-3.png, round-start-2.png, round-start-1.png (the
// first round's countdown), round-end.png, scoreboard.png and winner.png, the first picture of each
// of the overlay's screens as a window of the picture's size shows it: the picture on show through
// its colours, with the front end's layer laid over it. The PNGs are palettised (colours numbered
// as they first appear), so that the golden suite compares them as it compares the other pictures.
// Run in the folder of the data files.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "files/png_pictures.h"
#include "files/whole_files.h"
#include "frontend/match_overlay.h"
#include "frontend/replay.h"
#include "frontend/session.h"
#include "game/start.h"
#include "platform/platform.h"
#include "runner/key_script.h"
#include "tarvelix/global_names.h"
#include "tarvelix/headless.h"
#include "version_option.h"

namespace {

constexpr int kExitBadUse = 2;
constexpr int kExitFailed = 1;
constexpr std::size_t kFontBytes = 4096;
constexpr const char* kUsage =
    "Usage: tarvelix-overlay-pictures [--names A,B,...] ARG FIRST_TO OUT_PREFIX [KEYS]\n";

// The picture on show: the indices and the colour registers of the last picture the machine
// showed. A picture completed while the front end keeps the one before is never shown.
struct ShownPicture {
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> registers;
    int width = 0;
    int height = 0;
};

ShownPicture g_shown;
std::string g_prefix;
std::map<std::string, bool> g_written = {{"round-start-3.png", false}, {"round-start-2.png", false},
                                         {"round-start-1.png", false}, {"round-end.png", false},
                                         {"scoreboard.png", false},    {"winner.png", false}};

void keep_what_is_shown() {
    if (tarvelix::headless::picture_kept() || Vesa.xsize <= 0 || Vesa.ysize <= 0) return;
    g_shown.width = Vesa.xsize;
    g_shown.height = Vesa.ysize;
    const std::uint8_t* memory = tarvelix::headless::video_memory();
    g_shown.pixels.assign(memory,
                          memory + static_cast<std::size_t>(g_shown.width) * g_shown.height);
    const std::uint8_t* registers = tarvelix::headless::colour_registers();
    g_shown.registers.assign(registers, registers + platform::kPaletteBytes);
}

// The picture on show in its colours, with the layer (of the picture's size) blended over it.
png_pictures::ColourPicture composed() {
    png_pictures::ColourPicture picture;
    picture.width = g_shown.width;
    picture.height = g_shown.height;
    picture.rgb.resize(3 * g_shown.pixels.size());
    const std::vector<std::uint8_t>& layer = tarvelix::headless::overlay_pixels();
    for (std::size_t i = 0; i < g_shown.pixels.size(); ++i) {
        const std::uint8_t alpha = layer[4 * i + 3];
        for (int c = 0; c < 3; ++c) {
            const int under =
                png_pictures::widen_component(g_shown.registers[3 * g_shown.pixels[i] + c]);
            const int over = layer[4 * i + c];
            picture.rgb[3 * i + c] =
                static_cast<std::uint8_t>((over * alpha + under * (255 - alpha) + 127) / 255);
        }
    }
    return picture;
}

// The composed picture with its colours numbered as they first appear; false when it has
// more than a palette holds.
bool as_palettised(const png_pictures::ColourPicture& colour, png_pictures::Picture* picture) {
    picture->width = colour.width;
    picture->height = colour.height;
    picture->palette.assign(3 * 256, 0);
    picture->pixels.clear();
    std::unordered_map<std::uint32_t, int> indices;
    for (std::size_t i = 0; i < colour.rgb.size(); i += 3) {
        const std::uint32_t key = colour.rgb[i] << 16 | colour.rgb[i + 1] << 8 | colour.rgb[i + 2];
        auto found = indices.find(key);
        if (found == indices.end()) {
            const int index = static_cast<int>(indices.size());
            if (index == 256) return false;
            found = indices.emplace(key, index).first;
            for (int c = 0; c < 3; ++c) picture->palette[3 * index + c] = colour.rgb[i + c];
        }
        picture->pixels.push_back(static_cast<std::uint8_t>(found->second));
    }
    return true;
}

// The name of the scene on show, empty when it is none of the pictures made.
std::string picture_name(const frontend::OverlayScene& scene) {
    switch (scene.screen) {
        case frontend::OverlayScreen::kCountdown:
            return "round-start-" + std::to_string(scene.countdown) + ".png";
        case frontend::OverlayScreen::kRoundEnd:
            return "round-end.png";
        case frontend::OverlayScreen::kScoreboard:
            return "scoreboard.png";
        case frontend::OverlayScreen::kWinner:
            return "winner.png";
        case frontend::OverlayScreen::kScoreStrip:
        case frontend::OverlayScreen::kNone:
            break;
    }
    return std::string();
}

bool layer_fits_picture() {
    return tarvelix::headless::overlay_width() == g_shown.width &&
           tarvelix::headless::overlay_height() == g_shown.height && !g_shown.pixels.empty();
}

// At each tick, before the front end's own: the layer it showed last is on show.
void save_screen_on_show() {
    keep_what_is_shown();
    const std::string name = picture_name(frontend::overlay_scene());
    auto entry = g_written.find(name);
    if (entry == g_written.end() || entry->second || !layer_fits_picture()) return;
    std::string error = g_prefix + name + ": more than 256 colours";
    png_pictures::Picture picture;
    if (!as_palettised(composed(), &picture) ||
        !png_pictures::write_png(g_prefix + name, picture, &error)) {
        std::fprintf(stderr, "tarvelix-overlay-pictures: %s\n", error.c_str());
        std::_Exit(kExitFailed);
    }
    entry->second = true;
    if (name == "winner.png") hooks::request_end();
}

// At the game's end: every picture made, or the status says which are missing.
void check_every_picture_written() {
    bool all = true;
    for (const auto& [name, written] : g_written) {
        if (written) continue;
        std::fprintf(stderr, "tarvelix-overlay-pictures: the game showed no %s\n", name.c_str());
        all = false;
    }
    std::fflush(stdout);
    std::_Exit(all ? 0 : kExitFailed);
}

}  // namespace

// The worms' names from a comma-separated list, in worm order.
void name_worms(const std::string& list, frontend::MatchSettings* match) {
    std::size_t worm = 0;
    for (std::size_t start = 0; start <= list.size() && worm < match->worms.size(); ++worm) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        match->worms[worm].name = list.substr(start, comma - start);
        start = comma + 1;
    }
}

int main(int argc, char** argv) {
    if (programs::print_version_if_asked(argc, argv, "tarvelix-overlay-pictures")) return 0;
    std::string names;
    if (argc > 2 && std::strcmp(argv[1], "--names") == 0) {
        names = argv[2];
        argc -= 2;
        argv += 2;
    }
    if (argc != 4 && argc != 5) {
        std::fputs(kUsage, stderr);
        return kExitBadUse;
    }
    const int first_to = std::atoi(argv[2]);
    if (first_to < 1) {
        std::fprintf(stderr, "tarvelix-overlay-pictures: FIRST_TO must be 1 or more, not '%s'\n%s",
                     argv[2], kUsage);
        return kExitBadUse;
    }
    g_prefix = argv[3];
    frontend::SessionSettings settings;
    settings.match.first_to = first_to;
    name_worms(names, &settings.match);
    std::string error;
    if (!files::read_whole_file("fontcmca.dat", kFontBytes, &settings.match.font, &error)) {
        std::fprintf(stderr, "tarvelix-overlay-pictures: %s\n", error.c_str());
        return kExitFailed;
    }
    static runner::KeyScript script;
    if (argc == 5) {
        if (!runner::load_key_script(argv[4], &script, &error)) {
            std::fprintf(stderr, "tarvelix-overlay-pictures: %s\n", error.c_str());
            return kExitFailed;
        }
        settings.route = frontend::replay_route(script);
    }
    // The game's report goes nowhere: the pictures are what this program makes.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return kExitFailed;
    tarvelix::headless::on_frame_complete(keep_what_is_shown);
    tarvelix::headless::on_tick(save_screen_on_show);
    frontend::start_session(settings);
    std::atexit(check_every_picture_written);
    const char* game_arguments[] = {"tarvelix", argv[1]};
    game_main(2, game_arguments);
}
