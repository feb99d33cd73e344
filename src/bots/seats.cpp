// Reading and checking the list of worms the computer steers.
#include <algorithm>

#include "bots/bots.h"

namespace bots {
namespace {

// Turns a comma-separated list of worm numbers, each with an optional level, into seats and back
// into text. parse_seats cuts the list at the commas, has read_seat decode each item and asks
// steers whether the worm is already listed. Failures travel as message text, where an empty
// string means success. check_seats is a separate step, since parsing does not know how many worms
// are in play.
struct LevelName {
    const char* name;
    Level level;
};
constexpr LevelName kLevelNames[] = {
    {"easy", Level::kEasy}, {"normal", Level::kNormal}, {"hard", Level::kHard}};

constexpr Level kDefaultLevel = Level::kHard;

// The match is exact, so "Easy" fails; on failure *level keeps its value.
bool read_level(const std::string& text, Level* level) {
    for (const LevelName& entry : kLevelNames) {
        if (text == entry.name) {
            *level = entry.level;
            return true;
        }
    }
    return false;
}

// One item, "N" or "N:LEVEL"; false with the message.
bool read_seat(const std::string& item, Seat* seat, std::string& error) {
    const std::size_t colon = item.find(':');
    const std::string number = item.substr(0, colon);
    // Comparing a single character holds only while kPlayers is at most 9. An item such as ":easy"
    // has an empty number and is refused here.
    if (number.size() != 1 || number[0] < '1' || number[0] > '0' + kPlayers) {
        error = "--bots wants worm numbers 1 to 8, not '" + number + "'";
        return false;
    }
    seat->worm = number[0] - '0';
    seat->level = kDefaultLevel;
    if (colon == std::string::npos) return true;
    if (read_level(item.substr(colon + 1), &seat->level)) return true;
    error = "--bots: worm " + number + "'s level is easy, normal or hard, not '" +
            item.substr(colon + 1) + "'";
    return false;
}

}  // namespace

std::vector<Seat> parse_seats(const std::string& list, std::string& error) {
    // The loop takes any text in error as a failure, so a leftover message would reject a good
    // list.
    error.clear();
    std::vector<Seat> seats;
    if (list.empty()) {
        error = "--bots wants a list of worms, e.g. 3,4:easy";
        return seats;
    }
    std::size_t start = 0;
    // With <=, a trailing comma is caught: "3," has size 2, start becomes 2, and the empty item
    // there is an error.
    while (start <= list.size()) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        const std::string item = list.substr(start, comma - start);
        Seat seat{};
        if (item.empty()) {
            error = "--bots: an empty item in '" + list + "'";
        } else if (read_seat(item, &seat, error) && steers(seats, seat.worm)) {
            error = "--bots names worm " + std::to_string(seat.worm) + " twice";
        }
        // Seats already read are dropped too, so a bad list never yields a partial result.
        if (!error.empty()) return {};
        seats.push_back(seat);
        start = comma + 1;
    }
    return seats;
}

// The level is always written out: "3" parsed and formatted gives "3:hard".
std::string format_seats(const std::vector<Seat>& seats) {
    std::string list;
    for (const Seat& seat : seats) {
        if (!list.empty()) list += ',';
        list += std::to_string(seat.worm) + ':' + level_name(seat.level);
    }
    return list;
}

std::string check_seats(const std::vector<Seat>& seats, int worms_in_play) {
    for (const Seat& seat : seats) {
        if (seat.worm < 1 || seat.worm > worms_in_play) {
            return "--bots names worm " + std::to_string(seat.worm) + ", but the game has " +
                   std::to_string(worms_in_play) + " worms";
        }
    }
    return "";
}

const char* level_name(Level level) {
    for (const LevelName& entry : kLevelNames) {
        if (entry.level == level) return entry.name;
    }
    return "";
}

bool steers(const std::vector<Seat>& seats, int worm) {
    return std::any_of(seats.begin(), seats.end(),
                       [worm](const Seat& seat) { return seat.worm == worm; });
}

}  // namespace bots
