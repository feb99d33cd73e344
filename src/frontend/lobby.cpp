// The lobby's record and its keys (see lobby.h).
#include "frontend/lobby.h"

#include <algorithm>

#include "assets/code_page.h"

namespace frontend {
namespace {

// Turns key presses, held keys and controller buttons into changes of one Lobby record, which the
// caller owns and passes to each call. A key goes to the running task first, naming or remapping,
// and reaches the menu only when there is none; joining by held keys comes in separately through
// join_held_pairs. Taken seats stay together at the front, because a newcomer gets the first free
// seat and a leaver's followers move up, and the worm count and the game's argument rest on that.
// Refusals are left as text in message.
constexpr std::uint8_t kEscapeScan = 0x01;
constexpr std::uint8_t kBackspaceScan = 0x0E;
constexpr std::uint8_t kTabScan = 0x0F;
constexpr std::uint8_t kPScan = 0x19;  // the pause's
constexpr std::uint8_t kEnterScan = 0x1C;
constexpr std::uint8_t kSpaceScan = 0x39;
constexpr std::uint8_t kF2Scan = 0x3C;
constexpr std::uint8_t kF3Scan = 0x3D;
constexpr std::uint8_t kUpScan = 0x48;
constexpr std::uint8_t kLeftScan = 0x4B;
constexpr std::uint8_t kRightScan = 0x4D;
constexpr std::uint8_t kDownScan = 0x50;
constexpr std::uint8_t kDeleteScan = 0x53;

// The game's keys by their place on the keyboard, in the order of its key table.
constexpr KeyPairChoice kGameKeys[kPlayers] = {
    {{0x10, 'q'}, {0x11, 'w'}}, {{0x2C, 'z'}, {0x2D, 'x'}}, {{0x2E, 'c'}, {0x2F, 'v'}},
    {{0x31, 'n'}, {0x32, 'm'}}, {{0x25, 'k'}, {0x26, 'l'}}, {{0x28, 132}, {0x2B, '\''}},
    {{0x02, '1'}, {0x03, '2'}}, {{0x09, '8'}, {0x0A, '9'}},
};

// Arrows, F keys and the like: no character of their own.
bool has_character(const LobbyKey& key) {
    // A key that really gives code 224 counts as having no character too, so it can neither steer
    // nor be typed into a name.
    return key.character != 0 && key.character != 224;
}

// The result -1 tells join_held_pairs that the pair may still be seated.
int seat_of_pair(const Lobby& lobby, int pair) {
    for (int seat = 0; seat < kPlayers; ++seat) {
        if (lobby.seats[seat].kind == SeatKind::kKeys && lobby.seats[seat].pair == pair)
            return seat;
    }
    return -1;
}

// The result -1 makes a button press a request to join; any other result makes it one from a
// player already seated.
int seat_of_controller(const Lobby& lobby, int controller) {
    for (int seat = 0; seat < kPlayers; ++seat) {
        if (lobby.seats[seat].kind == SeatKind::kController &&
            lobby.seats[seat].controller == controller)
            return seat;
    }
    return -1;
}

// The first free seat; -1 when all eight are taken.
int free_seat(const Lobby& lobby) {
    for (int seat = 0; seat < kPlayers; ++seat) {
        if (lobby.seats[seat].kind == SeatKind::kFree) return seat;
    }
    return -1;
}

// The taker does not choose its place: filling the first free seat keeps the taken ones without
// gaps. When all are taken, only the message changes.
bool take_seat(Lobby* lobby, const LobbySeat& taker) {
    const int seat = free_seat(*lobby);
    if (seat < 0) {
        lobby->message = "all eight seats are taken";
        return false;
    }
    lobby->seats[seat] = taker;
    return true;
}

// The seats after the one left move up, with their names, so that the worms in play stay the
// first ones.
void leave_seat(Lobby* lobby, int seat) {
    // With seats 0 to 2 taken and seat 1 leaving, seat 2 moves to 1 and the free seats follow. The
    // last seat has no successor to copy, so it is blanked after the loop.
    for (int next = seat; next + 1 < kPlayers; ++next) {
        lobby->seats[next] = lobby->seats[next + 1];
        lobby->names[next] = lobby->names[next + 1];
    }
    lobby->seats[kPlayers - 1] = LobbySeat{};
    lobby->names[kPlayers - 1].clear();
}

int chosen_seat(const Lobby& lobby) {
    return lobby.chosen >= kFirstSeatLine ? lobby.chosen - kFirstSeatLine : -1;
}

// A length that is not on offer counts as index 0, so Right from 7 points leads to 1 point.
int first_to_index(int first_to) {
    const auto found = std::find(kFirstToChoices.begin(), kFirstToChoices.end(), first_to);
    return found == kFirstToChoices.end() ? 0 : static_cast<int>(found - kFirstToChoices.begin());
}

// Left and Right on a seat: a free seat becomes a computer worm of the first level, which
// Right makes stronger and Left weaker, back to free below the first.
void change_computer(Lobby* lobby, int seat, int step) {
    if (!lobby->computers_offered) {
        lobby->message = "no computer worms in this build";
        return;
    }
    LobbySeat& chosen = lobby->seats[seat];
    // The computer takes the first free seat, not the chosen one: with two seats taken, Right on
    // the sixth fills the third. The choice stays on its line, so another Right there adds another
    // computer.
    if (chosen.kind == SeatKind::kFree && step > 0) {
        LobbySeat computer;
        computer.kind = SeatKind::kComputer;
        take_seat(lobby, computer);
        return;
    }
    // Left on a free seat ends here, as do both arrows on a seat held by keys or a controller.
    if (chosen.kind != SeatKind::kComputer) return;
    chosen.level += step;
    // Left at level 0 gives -1. leave_seat then overwrites the whole seat, so the negative level
    // is not kept; Right at the top level is held there by the limit below.
    if (chosen.level < 0) {
        leave_seat(lobby, seat);
        return;
    }
    chosen.level = std::min(chosen.level, kComputerLevels - 1);
}

LobbyRequest change_value(Lobby* lobby, int step) {
    if (lobby->chosen == kModeLine) {
        // The count is added because % keeps a negative sign in C++: Left from mode 0 gives (0 - 1
        // + 4) % 4 = 3.
        lobby->mode = (lobby->mode + step + kDisplayModes) % kDisplayModes;
        return LobbyRequest::kModeChanged;
    }
    if (lobby->chosen == kFirstToLine) {
        const int count = static_cast<int>(kFirstToChoices.size());
        // It steps through positions in the list, not through points: 5 is at index 4, so Right
        // gives index 5, which is 10 points, and Right from 20 wraps to 0.
        const int index = (first_to_index(lobby->first_to) + step + count) % count;
        lobby->first_to = kFirstToChoices[index];
        return LobbyRequest::kNone;
    }
    change_computer(lobby, chosen_seat(*lobby), step);
    return LobbyRequest::kNone;
}

// The number of characters in a UTF-8 text.
int characters_in(const std::string& utf8) {
    // Bytes of the form 10xxxxxx continue a character and are skipped, so a two-byte letter counts
    // once against the name's limit.
    return static_cast<int>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Three bytes reach up to U+FFFF, which covers code page 437. U+00E9, for example, becomes 0xC3
// 0xA9.
void append_utf8(std::string* text, char32_t point) {
    if (point < 0x80) {
        *text += static_cast<char>(point);
    } else if (point < 0x800) {
        *text += static_cast<char>(0xC0 | point >> 6);
        *text += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        *text += static_cast<char>(0xE0 | point >> 12);
        *text += static_cast<char>(0x80 | (point >> 6 & 0x3F));
        *text += static_cast<char>(0x80 | (point & 0x3F));
    }
}

// Continuation bytes go first, then the byte that leads them. Both tests for empty are needed,
// since back and pop_back are undefined on an empty string.
void erase_last_character(std::string* text) {
    while (!text->empty() && (static_cast<unsigned char>(text->back()) & 0xC0) == 0x80)
        text->pop_back();
    if (!text->empty()) text->pop_back();
}

void type_name(Lobby* lobby, const LobbyKey& key) {
    std::string& name = lobby->names[chosen_seat(*lobby)];
    // Both keys end the naming and keep what was typed; Escape does not bring the old name back.
    if (key.scan == kEnterScan || key.scan == kEscapeScan) {
        lobby->task = LobbyTask::kNone;
        return;
    }
    if (key.scan == kBackspaceScan) {
        erase_last_character(&name);
        return;
    }
    // The font's printable characters, typed in code page 437, kept as UTF-8.
    if (key.character >= ' ' && key.character != 127 && key.character != 224 &&
        characters_in(name) < kNameCharacters) {
        append_utf8(&name, assets::cp437_code_point(key.character));
    }
}

// A key that may steer: one with a character, and none of the lobby's own.
bool may_steer(const LobbyKey& key) {
    // Arrows and F keys drop out here for want of a character, so the list below needs only those
    // lobby keys that carry one, and the pause key.
    if (!has_character(key)) return false;
    for (const std::uint8_t scan :
         {kEscapeScan, kBackspaceScan, kTabScan, kEnterScan, kSpaceScan, kPScan}) {
        if (key.scan == scan) return false;
    }
    return true;
}

// The pair and side a key already steers, apart from the one being set now.
bool key_taken(const Lobby& lobby, std::uint8_t scan, int pair, bool left) {
    for (int other = 0; other < kPlayers; ++other) {
        const KeyPairChoice& keys = lobby.pairs[other];
        // Only the key being replaced is left out of the comparison. Pressing it again keeps it,
        // but a pair's present right key is refused as its new left one. Pairs that nobody plays
        // with count as well.
        if (keys.left.scan == scan && !(other == pair && left)) return true;
        if (keys.right.scan == scan && !(other == pair && !left)) return true;
    }
    return false;
}

void remap(Lobby* lobby, const LobbyKey& key) {
    // This comes before may_steer, which would refuse Escape and leave the lobby waiting for a
    // key.
    if (key.scan == kEscapeScan) {
        lobby->task = LobbyTask::kNone;
        lobby->message = "keys kept";
        return;
    }
    const int pair = lobby->seats[chosen_seat(*lobby)].pair;
    const bool left = lobby->task == LobbyTask::kRemapLeft;
    // Both refusals leave the task as it is, so the next key is another try.
    if (!may_steer(key)) {
        lobby->message = "that key cannot steer";
        return;
    }
    if (key_taken(*lobby, key.scan, pair, left)) {
        lobby->message = "that key is taken";
        return;
    }
    // The new key belongs to the pair, not to the seat, so it stays when the player leaves and is
    // then one of the two to hold for joining again.
    KeyChoice& target = left ? lobby->pairs[pair].left : lobby->pairs[pair].right;
    target = {key.scan, key.character};
    lobby->task = left ? LobbyTask::kRemapRight : LobbyTask::kNone;
}

void begin_task(Lobby* lobby, LobbyTask task) {
    const int seat = chosen_seat(*lobby);
    // The test for a negative seat must come first, as it guards the index after it.
    if (seat < 0 || lobby->seats[seat].kind == SeatKind::kFree) {
        lobby->message = "choose a seat that is taken";
        return;
    }
    // Any taken seat can be named, a computer's too, but only a seat with keys has keys to change.
    if (task != LobbyTask::kNaming && lobby->seats[seat].kind != SeatKind::kKeys) {
        lobby->message = "only keys can be changed";
        return;
    }
    lobby->task = task;
}

LobbyRequest start_if_ready(Lobby* lobby) {
    // Computer worms count, so one player and one computer are enough.
    if (seated_worms(*lobby) >= 2) return LobbyRequest::kStart;
    lobby->message = lobby->computers_offered ? "two worms at least: another player or the computer"
                                              : "two worms at least: another player";
    return LobbyRequest::kNone;
}

}  // namespace

KeyPairs default_key_pairs() {
    KeyPairs pairs;
    std::copy(std::begin(kGameKeys), std::end(kGameKeys), pairs.begin());
    return pairs;
}

void join_held_pairs(Lobby* lobby, HeldQuery held) {
    // During a task the keys are typing or being chosen, so holding two of them must not seat
    // anyone.
    if (lobby->task != LobbyTask::kNone) return;
    for (int pair = 0; pair < kPlayers; ++pair) {
        const KeyPairChoice& keys = lobby->pairs[pair];
        // Asking for the seat first lets a pair be held through many calls and still join once.
        // Pairs completed by the same call are seated in pair order.
        if (seat_of_pair(*lobby, pair) >= 0 || !held(keys.left.scan) || !held(keys.right.scan))
            continue;
        LobbySeat seat;
        seat.kind = SeatKind::kKeys;
        seat.pair = pair;
        take_seat(lobby, seat);
    }
}

LobbyRequest lobby_key(Lobby* lobby, const LobbyKey& key) {
    // Naming comes before the test for repeats, so that a held letter or Backspace goes on
    // working.
    if (lobby->task == LobbyTask::kNaming) {
        type_name(lobby, key);
        return LobbyRequest::kNone;
    }
    if (key.repeat) return LobbyRequest::kNone;
    // Cleared before the key is handled, so that a refusal caused by this key stays to be shown.
    lobby->message.clear();
    if (lobby->task != LobbyTask::kNone) {
        remap(lobby, key);
        return LobbyRequest::kNone;
    }
    // Keys with a character are left to the players, apart from these three. It also keeps a
    // keypad digit, which shares its scan code with an arrow, from moving the choice.
    const bool own = !has_character(key) || key.scan == kEnterScan || key.scan == kSpaceScan ||
                     key.scan == kEscapeScan;
    if (!own) return LobbyRequest::kNone;
    switch (key.scan) {
        case kEscapeScan:
            return LobbyRequest::kEnd;
        case kEnterScan:
        case kSpaceScan:
            return start_if_ready(lobby);
        case kUpScan:
            lobby->chosen = (lobby->chosen + kLobbyLines - 1) % kLobbyLines;
            break;
        case kDownScan:
            lobby->chosen = (lobby->chosen + 1) % kLobbyLines;
            break;
        case kLeftScan:
            return change_value(lobby, -1);
        case kRightScan:
            return change_value(lobby, 1);
        case kF2Scan:
            begin_task(lobby, LobbyTask::kNaming);
            break;
        case kF3Scan:
            begin_task(lobby, LobbyTask::kRemapLeft);
            break;
        case kDeleteScan:
            if (chosen_seat(*lobby) >= 0) leave_seat(lobby, chosen_seat(*lobby));
            break;
        default:
            break;
    }
    return LobbyRequest::kNone;
}

LobbyRequest lobby_controller_button(Lobby* lobby, int controller, bool start_button) {
    // The first press only seats the controller, even when it is Start; starting takes another
    // press.
    if (seat_of_controller(*lobby, controller) < 0) {
        LobbySeat seat;
        seat.kind = SeatKind::kController;
        seat.controller = controller;
        take_seat(lobby, seat);
        return LobbyRequest::kNone;
    }
    return start_button ? start_if_ready(lobby) : LobbyRequest::kNone;
}

void lobby_controller_removed(Lobby* lobby, int controller) {
    const int seat = seat_of_controller(*lobby, controller);
    if (seat >= 0) leave_seat(lobby, seat);
}

int seated_worms(const Lobby& lobby) {
    // The index of the first free seat is also the number of taken ones, because no gap is left
    // between them.
    const int free = free_seat(lobby);
    return free < 0 ? kPlayers : free;
}

std::string seat_name(const Lobby& lobby, int seat) {
    if (!lobby.names[seat].empty()) return lobby.names[seat];
    if (lobby.seats[seat].kind != SeatKind::kController) return "";
    int pads = 0;
    // Controllers with a typed name count as well: with controllers on seats 0 and 2, the second
    // is PAD 2 whatever the first is called.
    for (int earlier = 0; earlier <= seat; ++earlier) {
        if (lobby.seats[earlier].kind == SeatKind::kController) ++pads;
    }
    return "PAD " + std::to_string(pads);
}

std::string game_argument(const Lobby& lobby) {
    // The braces make a string of two characters: mode 2 with three worms gives "23".
    return {static_cast<char>('0' + lobby.mode), static_cast<char>('0' + seated_worms(lobby))};
}

}  // namespace frontend
