// The lobby: the party's own screen while no game runs. Players join by holding both of
// their keys (or by a controller's button), each taking the next seat, which is the worm of
// that number in the game; the lobby shows which keys are held, so that "hold all your keys
// together" shows what the keyboard can tell apart. It chooses the display mode, the match's
// length and computer worms for free seats, names the seats and takes new keys for a player.
// Pure: the lobby's record, the keys that come in and what is held, no machine.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/typed_values.h"
#include "game/worm.h"

namespace frontend {

constexpr int kDisplayModes = 4;
constexpr int kComputerLevels = 3;
// The match lengths the lobby offers, in points; 0 plays without an end.
constexpr std::array<int, 7> kFirstToChoices = {0, 1, 2, 3, 5, 10, 20};

// A key of the keyboard as the lobby knows it: its place (the PC scan code) and the plain
// character the machine gives there.
struct KeyChoice {
    std::uint8_t scan = 0;
    std::uint8_t character = 0;
    bool operator==(const KeyChoice& other) const { return scan == other.scan; }
};

struct KeyPairChoice {
    KeyChoice left;
    KeyChoice right;
};

// The eight pairs of keys players join with: the game's own by default (q w, z x, ...).
using KeyPairs = std::array<KeyPairChoice, kPlayers>;
KeyPairs default_key_pairs();

enum class SeatKind { kFree, kKeys, kController, kComputer };

struct LobbySeat {
    SeatKind kind = SeatKind::kFree;
    int pair = -1;        // kKeys: the pair it steers with
    int controller = -1;  // kController: the controller's id
    int level = 0;        // kComputer: 0 to kComputerLevels - 1
};

// What the lobby is doing with the keys besides joining.
enum class LobbyTask {
    kNone,
    kNaming,      // the keys type the chosen seat's name
    kRemapLeft,   // the next key becomes the chosen seat's left key
    kRemapRight,  // and then its right key
};

// A key press as the lobby sees it.
struct LobbyKey {
    std::uint8_t character = 0;  // 0 or 224: none (the arrows, F keys)
    std::uint8_t scan = 0;
    bool repeat = false;
};

// What the lobby asks of the party after a key.
enum class LobbyRequest { kNone, kStart, kEnd, kModeChanged };

struct Lobby {
    std::array<LobbySeat, kPlayers> seats{};
    std::array<std::string, kPlayers> names{};  // typed names, per seat; empty: the default
    KeyPairs pairs = default_key_pairs();
    int mode = 0;                    // the display mode, 0 to 3
    int first_to = 5;                // points; 0: no match
    bool computers_offered = false;  // whether computer worms can be seated
    int chosen = 0;  // the line chosen with Up and Down: kModeLine, kFirstToLine, then seats
    LobbyTask task = LobbyTask::kNone;
    std::string message;  // the last refusal or hint, shown until the next key
};

// The lines Up and Down choose among: the mode, the match's length, then seats 0 to 7.
constexpr int kModeLine = 0;
constexpr int kFirstToLine = 1;
constexpr int kFirstSeatLine = 2;
constexpr int kLobbyLines = kFirstSeatLine + kPlayers;

// Whether the keyboard's key at scan is held now.
using HeldQuery = bool (*)(std::uint8_t scan);

// Seats the pairs whose two keys are both held now and that sit nowhere yet.
void join_held_pairs(Lobby* lobby, HeldQuery held);

// A key press in the lobby: a choice, a name's character, a new key, or start and end.
LobbyRequest lobby_key(Lobby* lobby, const LobbyKey& key);

// A controller's button: A (or any face button) seats the controller, Start starts.
LobbyRequest lobby_controller_button(Lobby* lobby, int controller, bool start_button);

// A controller unplugged leaves its seat.
void lobby_controller_removed(Lobby* lobby, int controller);

// The worms that play: the seats taken, which are always the first ones.
int seated_worms(const Lobby& lobby);

// The seat's name: the one typed, else "PAD n" for the n-th controller seated, else "".
std::string seat_name(const Lobby& lobby, int seat);

// The game's argument for the lobby's choice: the mode's digit and the number of worms.
std::string game_argument(const Lobby& lobby);

}  // namespace frontend
