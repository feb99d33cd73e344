// How a bot chooses its turn: for each of its three choices it plays its own worm forward on
// the picture, along a few ways of steering on from there, and takes the choice that lives
// longest. Its own future trail is drawn into a scratch layer as it goes, so that it knows a
// turn too tight to live; the other worms' heads are drawn where they stand, since each
// draws its head before anyone moves. The hard level also keeps clear of where the others
// will be if they go straight on.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "bots/bots.h"
#include "game/steering.h"
#include "platform/pc/pc.h"

namespace bots {
namespace {

constexpr int kHeadings = 16;     // a turn is a sixteenth of a full turn
constexpr int kKillingCount = 3;  // more occupied pixels of the head's cross than this kill
constexpr int kCrossDx[5] = {0, 1, -1, 0, 0};
constexpr int kCrossDy[5] = {0, 0, 0, -1, 1};

// A way of steering on after the first choice: a turn every `period` frames (0: never).
struct Continuation {
    Turn turn;
    int period;
};

struct LevelPlan {
    int depth;  // frames looked ahead
    std::vector<Continuation> continuations;
    int others_ahead;  // frames of the others' straight paths kept clear of
};

const LevelPlan& plan_of(Level level) {
    static const LevelPlan kEasy{10, {{Turn::kStraight, 0}}, 0};
    static const LevelPlan kNormal{
        30, {{Turn::kStraight, 0}, {Turn::kLeft, 2}, {Turn::kRight, 2}}, 0};
    static const LevelPlan kHard{70,
                                 {{Turn::kStraight, 0},
                                  {Turn::kLeft, 1},
                                  {Turn::kRight, 1},
                                  {Turn::kLeft, 3},
                                  {Turn::kRight, 3}},
                                 8};
    switch (level) {
        case Level::kEasy:
            return kEasy;
        case Level::kNormal:
            return kNormal;
        case Level::kHard:
            break;
    }
    return kHard;
}

// Positions in fixed point: 20 bits of fraction keep a look ahead within a hundredth
// of a pixel of the game's own single-precision path, at a fraction of its cost.
constexpr int kFractionBits = 20;
constexpr std::int32_t kOne = std::int32_t{1} << kFractionBits;
constexpr std::int32_t kHalf = kOne / 2;

struct Direction {
    std::int32_t dx;
    std::int32_t dy;
};

// The step of each heading: the angle of dir * pi, as the game takes it from the two
// single-precision values.
const std::array<Direction, kHeadings>& directions() {
    static const std::array<Direction, kHeadings> table = [] {
        std::array<Direction, kHeadings> made{};
        for (int k = 0; k < kHeadings; ++k) {
            const float dir = static_cast<float>(k) * kTurnStep;
            const double angle = static_cast<double>(dir) * static_cast<double>(pi);
            made[k] = {static_cast<std::int32_t>(std::lround(std::cos(angle) * kOne)),
                       static_cast<std::int32_t>(std::lround(std::sin(angle) * kOne))};
        }
        return made;
    }();
    return table;
}

// A heading as an index 0 to 15: dir holds whole turn steps, of any sign and size.
int heading_index(float dir) {
    const long steps = std::lround(static_cast<double>(dir) / kTurnStep);
    return static_cast<int>(((steps % kHeadings) + kHeadings) % kHeadings);
}

int turned(int heading, Turn turn) {
    if (turn == Turn::kLeft) return (heading + kHeadings - 1) % kHeadings;
    if (turn == Turn::kRight) return (heading + 1) % kHeadings;
    return heading;
}

struct Pose {
    std::int32_t x;  // fixed point
    std::int32_t y;
    int ix;
    int iy;
    int heading;
};

// The head's pixel: the position plus a half, truncated, as the game rounds it.
int pixel_of(std::int32_t position) {
    return static_cast<int>((position + kHalf) >> kFractionBits);
}

// The game's move: one step, and a second one when the first stays on the same pixel.
Pose moved(Pose pose) {
    const Direction& d = directions()[pose.heading];
    for (int i = 0; i < 2; ++i) {
        pose.x += d.dx;
        pose.y += d.dy;
        const int ix = pixel_of(pose.x);
        const int iy = pixel_of(pose.y);
        const bool same_pixel = ix == pose.ix && iy == pose.iy;
        pose.ix = ix;
        pose.iy = iy;
        if (!same_pixel) break;
    }
    return pose;
}

// The picture with two scratch layers over it: the other worms as one choice sees them, and
// what one look ahead has drawn; each layer's marks are told apart from the ones before by
// their stamp.
class Board {
  public:
    void look_at(const Picture& picture) {
        picture_ = picture;
        const std::size_t size = static_cast<std::size_t>(picture.width) * picture.height;
        if (look_.size() != size) {
            look_.assign(size, 0);
            others_.assign(size, 0);
        }
        next_stamp(&others_stamp_, &others_);
    }

    // A fresh layer for the next look ahead.
    void clear_look() { next_stamp(&look_stamp_, &look_); }

    void draw_other(int x, int y) { draw_cross(x, y, others_stamp_, &others_); }
    // The look's own head lies inside the border, where its whole cross is on the picture.
    void draw_look(int x, int y) {
        for (int i = 0; i < 5; ++i) look_[index(x + kCrossDx[i], y + kCrossDy[i])] = look_stamp_;
    }

    // The game's rule for a head moving onto (x, y).
    bool kills(int x, int y) const {
        if (x <= 0 || y <= 0 || x >= picture_.width - 1 || y >= picture_.height - 1) return true;
        int occupied = 0;
        for (int i = 0; i < 5; ++i) {
            const std::size_t at = index(x + kCrossDx[i], y + kCrossDy[i]);
            if (picture_.pixels[at] != 0 || look_[at] == look_stamp_ ||
                others_[at] == others_stamp_) {
                ++occupied;
            }
        }
        return occupied > kKillingCount;
    }

  private:
    using Layer = std::vector<std::uint8_t>;

    static void next_stamp(std::uint8_t* stamp, Layer* layer) {
        if (++*stamp != 0) return;
        std::fill(layer->begin(), layer->end(), 0);
        *stamp = 1;
    }

    void draw_cross(int x, int y, std::uint8_t stamp, Layer* layer) {
        for (int i = 0; i < 5; ++i) {
            const int px = x + kCrossDx[i], py = y + kCrossDy[i];
            if (inside(px, py)) (*layer)[index(px, py)] = stamp;
        }
    }
    bool inside(int x, int y) const {
        return x >= 0 && y >= 0 && x < picture_.width && y < picture_.height;
    }
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y) * picture_.width + x;
    }

    Picture picture_;
    Layer look_;
    Layer others_;
    std::uint8_t look_stamp_ = 0;
    std::uint8_t others_stamp_ = 0;
};

Board g_board;

Pose pose_of(const player_type& worm) {
    const auto fixed = [](float position) {
        return static_cast<std::int32_t>(std::lround(static_cast<double>(position) * kOne));
    };
    return {fixed(worm.x), fixed(worm.y), worm.ix, worm.iy, heading_index(worm.dir)};
}

// The other worms' heads, which every worm in the game draws before anyone moves (a dead
// one too, where it died), and on the hard level the living ones' straight paths for a few
// frames.
void draw_others(const player_type (&worms)[kPlayers], int worm, int frames_ahead) {
    for (int n = 0; n < kPlayers; ++n) {
        if (n == worm || worms[n].active != 1) continue;
        Pose pose = pose_of(worms[n]);
        g_board.draw_other(pose.ix, pose.iy);
        if (worms[n].alive != 1) continue;
        for (int frame = 0; frame < frames_ahead; ++frame) {
            pose = moved(pose);
            g_board.draw_other(pose.ix, pose.iy);
        }
    }
}

// Frames the worm lives, up to depth, with `first` now and the continuation after it.
int frames_lived(Pose pose, Turn first, const Continuation& then, int depth) {
    g_board.clear_look();
    for (int frame = 0; frame < depth; ++frame) {
        Turn turn = first;
        if (frame > 0) {
            turn = then.period > 0 && frame % then.period == 0 ? then.turn : Turn::kStraight;
        }
        pose.heading = turned(pose.heading, turn);
        g_board.draw_look(pose.ix, pose.iy);
        pose = moved(pose);
        if (g_board.kills(pose.ix, pose.iy)) return frame;
    }
    return depth;
}

}  // namespace

Turn choose_turn(const Picture& picture, const player_type (&worms)[kPlayers], int worm,
                 Level level) {
    if (picture.width < 3 || picture.height < 3) return Turn::kStraight;
    const LevelPlan& plan = plan_of(level);
    g_board.look_at(picture);
    draw_others(worms, worm, plan.others_ahead);
    const Pose start = pose_of(worms[worm]);
    // Straight first, so that it wins a tie; a choice that lives through the whole look
    // ahead is taken at once, which in open space costs one look.
    constexpr Turn kChoices[] = {Turn::kStraight, Turn::kLeft, Turn::kRight};
    Turn best = Turn::kStraight;
    int best_lived = -1;
    for (const Turn choice : kChoices) {
        for (const Continuation& then : plan.continuations) {
            const int lived = frames_lived(start, choice, then, plan.depth);
            if (lived > best_lived) {
                best = choice;
                best_lived = lived;
            }
            if (lived == plan.depth) return best;
        }
    }
    return best;
}

Picture shown_picture() {
    Picture picture;
    if (!pc::in_graphics_mode()) return picture;
    const pc::ModeSize size = pc::mode_size(static_cast<std::uint16_t>(pc::current_mode()));
    picture.pixels = pc::video_memory();
    picture.width = size.width;
    picture.height = size.height;
    return picture;
}

void frame_keys(const std::vector<Seat>& seats, std::vector<std::uint8_t>* keys) {
    const Picture picture = shown_picture();
    if (picture.pixels == nullptr) return;
    for (const Seat& seat : seats) {
        const int worm = seat.worm - 1;
        if (worm < 0 || worm >= kPlayers || player[worm].alive != 1) continue;
        const Turn turn = choose_turn(picture, player, worm, seat.level);
        if (turn == Turn::kLeft) keys->push_back(pkey[worm].l);
        if (turn == Turn::kRight) keys->push_back(pkey[worm].r);
    }
}

}  // namespace bots
