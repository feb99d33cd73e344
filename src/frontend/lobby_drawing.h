// Drawing the lobby, and the choice after a match, as a layer of RGBA pixels for any output
// size, in the game's 8 x 8 font enlarged by whole numbers like the overlay. The lobby's
// layer is opaque all over: it is the whole screen while no game runs. Pure: the scene in,
// the pixels out.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/lobby.h"
#include "frontend/overlay_drawing.h"
#include "platform/hooks.h"

namespace frontend {

struct LobbyScene {
    Lobby lobby;
    std::array<Rgb, kPlayers> colours{};  // the worms' colours in the game's palette
    // Each pair's keys as the player's layout labels them (UTF-8), and whether each is held.
    std::array<std::array<std::string, 2>, kPlayers> labels{};
    std::array<std::array<bool, 2>, kPlayers> held{};
    // Per seat on a controller, whether it holds left and right.
    std::array<std::array<bool, 2>, kPlayers> controller_held{};
};

std::vector<std::uint8_t> draw_lobby(const LobbyScene& scene, const hooks::OverlayArea& area,
                                     const OverlayFont& font);

// A line of text on a black panel near the bottom of the picture, over the layer at pixels
// (area's size): what the players may do after a match.
void draw_bottom_line(std::vector<std::uint8_t>* pixels, const hooks::OverlayArea& area,
                      const OverlayFont& font, const std::string& text);

// The worms' colours in a palette of 6-bit components (768 bytes): worm n in colour n + 1.
std::array<Rgb, kPlayers> worm_colours(const std::uint8_t* palette);

// The display mode's picture size, "640 X 400".
std::string mode_name(int mode);

}  // namespace frontend
