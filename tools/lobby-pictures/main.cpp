// tarvelix-lobby-pictures OUT_PREFIX: draws the lobby (three players seated by their keys,
// named, one of them holding both keys, a controller beside them) and the standings that
// follow a match, at 640 x 400 and at 1024 x 768, as PNGs named OUT_PREFIX followed by
// lobby-640x400.png, lobby-1024x768.png, standings-640x400.png and standings-1024x768.png.
// The key labels are the game's own characters (no keyboard layout is asked). The PNGs are
// palettised, colours numbered as they first appear, so that the golden suite compares them
// as it compares the other pictures. Run in the folder of the data files.
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "files/png_pictures.h"
#include "files/whole_files.h"
#include "frontend/lobby_drawing.h"
#include "version_option.h"

namespace {

constexpr int kExitBadUse = 2;
constexpr int kExitFailed = 1;
constexpr std::size_t kLargestFile = 64 * 1024;
// 256 colours of three components.
constexpr std::size_t kPaletteBytes = 768;

// A picture size with the mode number the lobby scene is given for it; the standings use only the
// width and height.
struct Size {
    int width;
    int height;
    int mode;
};
constexpr Size kSizes[] = {{640, 400, 0}, {1024, 768, 3}};

// The layer laid over black, its colours numbered as they first appear.
png_pictures::Picture palettised(const std::vector<std::uint8_t>& layer, int width, int height) {
    png_pictures::Picture picture;
    picture.width = width;
    picture.height = height;
    // Entries that no pixel uses stay black.
    picture.palette.assign(3 * 256, 0);
    std::unordered_map<std::uint32_t, int> indices;
    // The layer has four bytes per pixel, the last being alpha. Alpha is only tested for zero: a
    // partly transparent pixel keeps its stored colour at full strength.
    for (std::size_t i = 0; i < layer.size(); i += 4) {
        const bool opaque = layer[i + 3] != 0;
        const std::uint8_t rgb[3] = {opaque ? layer[i] : std::uint8_t{0},
                                     opaque ? layer[i + 1] : std::uint8_t{0},
                                     opaque ? layer[i + 2] : std::uint8_t{0}};
        // Packs the colour into 24 bits, so 60, 36, 0 becomes 0x3C2400. Transparent pixels and
        // opaque black share key 0 and thus one palette entry.
        const std::uint32_t key = rgb[0] << 16 | rgb[1] << 8 | rgb[2];
        auto found = indices.find(key);
        if (found == indices.end()) {
            // The count before insertion is the next free index. Numbering follows pixel order and
            // never the map's own order, so equal layers give equal files.
            const int index = static_cast<int>(indices.size());
            found = indices.emplace(key, index).first;
            for (int c = 0; c < 3; ++c) picture.palette[3 * index + c] = rgb[c];
        }
        picture.pixels.push_back(static_cast<std::uint8_t>(found->second));
    }
    return picture;
}

// Turns a key's character into the capital printed on it: 'q' gives "Q". Character 132, a-umlaut
// in code page 437, becomes the two UTF-8 bytes of its capital; digits and the apostrophe pass
// through unchanged.
std::string upper_label(std::uint8_t character) {
    if (character >= 'a' && character <= 'z')
        return std::string(1, static_cast<char>(character - 'a' + 'A'));
    if (character == 132) return "\xC3\x84";
    return std::string(1, static_cast<char>(character));
}

frontend::LobbyScene lobby_scene(const std::array<frontend::Rgb, kPlayers>& colours, int mode) {
    frontend::LobbyScene scene;
    frontend::Lobby& lobby = scene.lobby;
    lobby.mode = mode;
    lobby.first_to = 5;
    // Indexed by seat: Ann has pair 4, Bob pair 0 and Cy pair 1, so seat and pair numbers differ
    // for each of them.
    const int pairs[] = {4, 0, 1};
    const char* names[] = {"Ann", "Bob", "Cy"};
    for (int seat = 0; seat < 3; ++seat) {
        lobby.seats[seat].kind = frontend::SeatKind::kKeys;
        lobby.seats[seat].pair = pairs[seat];
        lobby.names[seat] = names[seat];
    }
    lobby.seats[3].kind = frontend::SeatKind::kController;
    lobby.seats[3].controller = 0;
    lobby.chosen = frontend::kFirstSeatLine + 2;
    scene.colours = colours;
    for (int pair = 0; pair < kPlayers; ++pair) {
        // Labels are stored by pair, for all pairs and not just the three taken; the characters
        // are the ones a new Lobby starts with.
        scene.labels[pair] = {upper_label(lobby.pairs[pair].left.character),
                              upper_label(lobby.pairs[pair].right.character)};
    }
    // Counted by pair, not seat: pair 4 is Ann with both keys down, pair 1 is Cy with the left
    // one.
    scene.held[4] = {true, true};
    scene.held[1] = {true, false};
    // Here 3 is the controller's seat; its controller number is 0.
    scene.controller_held[3] = {false, true};
    return scene;
}

frontend::OverlayScene standings_scene(const std::array<frontend::Rgb, kPlayers>& colours,
                                       int width, int height) {
    frontend::OverlayScene scene;
    scene.screen = frontend::OverlayScreen::kWinner;
    scene.picture_width = width;
    scene.picture_height = height;
    scene.first_to = 5;
    // Counted from 0, so this is Bob, whose 5 points below equal first_to. Keep the three in step
    // when changing the scores.
    scene.winner = 1;
    const char* names[] = {"Ann", "Bob", "Cy", "PAD 1"};
    // The first three rows follow the lobby's seating; the controller has one label and an empty
    // second.
    const char* keys[][2] = {{"K", "L"}, {"Q", "W"}, {"Z", "X"}, {"PAD", ""}};
    const int points[] = {3, 5, 1, 4};
    for (int n = 0; n < 4; ++n) {
        frontend::WormView worm;
        worm.number = n;
        worm.name = names[n];
        worm.colour = colours[n];
        worm.left = keys[n][0];
        worm.right = keys[n][1];
        worm.points = points[n];
        worm.round_points = n == 1 ? 2 : 0;
        scene.worms.push_back(worm);
    }
    return scene;
}

// Reports a failure itself, so callers need only stop.
bool write(const std::string& path, const std::vector<std::uint8_t>& layer, int width, int height) {
    std::string error;
    if (png_pictures::write_png(path, palettised(layer, width, height), &error)) return true;
    std::fprintf(stderr, "tarvelix-lobby-pictures: %s\n", error.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before the count check: a lone version option would pass it and be taken for
    // OUT_PREFIX.
    if (programs::print_version_if_asked(argc, argv, "tarvelix-lobby-pictures")) return 0;
    if (argc != 2) {
        std::fputs("Usage: tarvelix-lobby-pictures OUT_PREFIX\n", stderr);
        return kExitBadUse;
    }
    // Joined to the names as it stands: "out/" writes into a folder, "out" makes
    // outlobby-640x400.png.
    const std::string prefix = argv[1];
    std::vector<std::uint8_t> font, palette;
    std::string error;
    // The length is checked here because worm_colours gets only a pointer. A short palette is read
    // without error, so the empty message is what selects the "is short" text.
    if (!files::read_whole_file("fontcmca.dat", kLargestFile, &font, &error) ||
        !files::read_whole_file("default.pal", kLargestFile, &palette, &error) ||
        palette.size() < kPaletteBytes) {
        std::fprintf(stderr, "tarvelix-lobby-pictures: %s\n",
                     error.empty() ? "default.pal is short" : error.c_str());
        return kExitFailed;
    }
    const std::array<frontend::Rgb, kPlayers> colours = frontend::worm_colours(palette.data());
    for (const Size& size : kSizes) {
        hooks::OverlayArea area;
        // Area and picture are given the same size, so the layer matches the PNG pixel for pixel,
        // with no borders.
        area.width = area.picture_width = size.width;
        area.height = area.picture_height = size.height;
        const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height);
        const std::vector<std::uint8_t> lobby =
            frontend::draw_lobby(lobby_scene(colours, size.mode), area, font);
        std::vector<std::uint8_t> standings =
            frontend::draw_overlay(standings_scene(colours, size.width, size.height), area, font);
        // Adds to the finished standings layer in place, so it belongs between draw_overlay and
        // write.
        frontend::draw_bottom_line(&standings, area, font, "ENTER: AGAIN   ESCAPE: LOBBY");
        // Stops at the first failure; pictures already written stay on disk.
        if (!write(prefix + "lobby-" + name + ".png", lobby, size.width, size.height) ||
            !write(prefix + "standings-" + name + ".png", standings, size.width, size.height))
            return kExitFailed;
    }
    return 0;
}
