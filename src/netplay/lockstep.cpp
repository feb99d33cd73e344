// The lockstep schedule (see lockstep.h).
#include "netplay/lockstep.h"

#include <cmath>

#include "game/steering.h"

namespace netplay {

int input_delay_for(double round_trip_ms) {
    // Written as a negated test so that NaN, which compares false with everything, becomes 0 along
    // with negative times.
    if (!(round_trip_ms > 0)) round_trip_ms = 0;
    // The margin alone is 3.5 frames, so a round trip of 0 gives 4; one of 40 ms gives 90 / 14.29
    // = 6.3, rounded up to 7, before the cap.
    const double frames = std::ceil((round_trip_ms + kDelayMarginMs) / kFrameMs);
    if (frames < 1) return 1;
    // The cap is tested on the double, since converting one too large for an int is undefined.
    if (frames > kMaxInputDelay) return kMaxInputDelay;
    return static_cast<int>(frames);
}

// The mask is built locally and stored only once the whole list has passed, so a refused list
// leaves *worms as it was. "2,3" sets bits 1 and 2, giving 6.
bool parse_worm_list(const std::string& text, std::uint8_t* worms, std::string* error) {
    std::uint8_t mask = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const std::string item =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // The length test comes first: it guards item[0] against an empty item, as in "2,,3", and
        // refuses "10" and " 3".
        if (item.size() != 1 || item[0] < '1' || item[0] > '0' + kMaxWorms) {
            *error = "--worms wants worm numbers 1 to 8 separated by commas, not '" + text + "'";
            return false;
        }
        const std::uint8_t bit = static_cast<std::uint8_t>(1u << (item[0] - '1'));
        if ((mask & bit) != 0) {
            *error = "--worms names worm " + item + " twice";
            return false;
        }
        mask |= bit;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    *worms = mask;
    return true;
}

std::string worm_names(std::uint8_t worms) {
    std::string list;
    int count = 0;
    for (int n = 0; n < kMaxWorms; ++n) {
        if ((worms >> n & 1) == 0) continue;
        if (count++ > 0) list += ", ";
        list += std::to_string(n + 1);
    }
    if (count == 0) return "no worm";
    return (count == 1 ? "worm " : "worms ") + list;
}

namespace {

// The worm whose key code is, or -1.
int worm_of_key(std::uint8_t code) {
    for (int n = 0; n < kMaxWorms; ++n) {
        if (code == game::kWormKeys[n].left || code == game::kWormKeys[n].right) return n;
    }
    return -1;
}

}  // namespace

// An Escape is noted without ending the loop, so worm keys typed after it in the same frame still
// travel.
FrameInput travelling_keys(const std::uint8_t* typed, std::size_t count, std::uint8_t worms,
                           bool* escape) {
    FrameInput input;
    std::uint8_t sent = 0;
    *escape = false;
    for (std::size_t i = 0; i < count; ++i) {
        if (typed[i] == kEscape) {
            *escape = true;
            continue;
        }
        const int worm = worm_of_key(typed[i]);
        if (worm < 0 || (worms >> worm & 1) == 0 || (sent >> worm & 1) != 0) continue;
        // Marking the worm here drops its later keys. At most one key per worm is stored, which
        // bounds input.count by kMaxWorms.
        sent |= static_cast<std::uint8_t>(1u << worm);
        input.keys[input.count++] = typed[i];
    }
    return input;
}

// The same rule as travelling_keys, applied to input already built: what that function returns for
// a mask passes here for the same mask. Empty input passes.
bool keys_belong_to(const FrameInput& input, std::uint8_t worms) {
    std::uint8_t seen = 0;
    for (int i = 0; i < input.count; ++i) {
        const int worm = worm_of_key(input.keys[i]);
        if (worm < 0 || (worms >> worm & 1) == 0 || (seen >> worm & 1) != 0) return false;
        seen |= static_cast<std::uint8_t>(1u << worm);
    }
    return true;
}

void merged_keys(const FrameRecord& record, std::vector<std::uint8_t>* keys) {
    keys->clear();
    for (int i = 0; i < record.count; ++i) {
        const FrameInput& input = record.entries[i].input;
        keys->insert(keys->end(), input.keys, input.keys + input.count);
    }
}

// On failure *given is not written, and a grant is never partial.
bool assign_worms(std::uint8_t taken, int players, std::uint8_t asked, int count,
                  std::uint8_t* given, RefuseReason* reason, std::uint8_t* worm) {
    // For 3 players this is 7, the bits of worms 0 to 2.
    const std::uint8_t in_play = static_cast<std::uint8_t>((1u << players) - 1);
    if (asked != 0) {
        // Rising order means the lowest asked worm that cannot be had is the one reported,
        // numbered from 0.
        for (int n = 0; n < kMaxWorms; ++n) {
            if ((asked >> n & 1) == 0) continue;
            *worm = static_cast<std::uint8_t>(n);
            if ((in_play >> n & 1) == 0) {
                *reason = RefuseReason::kWormNotInPlay;
                return false;
            }
            if ((taken >> n & 1) != 0) {
                *reason = RefuseReason::kWormTaken;
                return false;
            }
        }
        *given = asked;
        return true;
    }
    std::uint8_t chosen = 0;
    // With worm 0 taken, 4 players and a count of 2, this picks worms 1 and 2, a mask of 6. A
    // count of 0 succeeds with an empty mask.
    for (int n = 0; n < players && count > 0; ++n) {
        if ((taken >> n & 1) != 0) continue;
        chosen |= static_cast<std::uint8_t>(1u << n);
        --count;
    }
    if (count > 0) {
        *reason = RefuseReason::kNoFreeWorm;
        *worm = 0;
        return false;
    }
    *given = chosen;
    return true;
}

}  // namespace netplay
