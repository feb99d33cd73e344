// Flood fill on an explicit stack (see fill.h). The fill reads and paints the picture's
// bytes directly: rows of Vesa.xsize bytes at drawbuf, the bytes that getpixel reads and
// putpixel writes once a mode is set, without a call per pixel.
//
// The pixels are pushed, painted and popped in exactly the order of the plain algorithm
// (neighbours right, below, left, above; each pushed and painted at once; the last one
// pushed popped first), and scomax is its high-water mark; only the way the stack is kept
// differs, which nobody sees during the call:
// - the neighbour pushed last is popped at once, so it is never stored: it becomes the
//   pixel tested next, and a fill runs up and down columns, pushing beside them;
// - pending pixels pushed one after the other in a straight line (the column beside a
//   column walked) are kept as one run, so the stacks hold few entries and the fill
//   touches little of their memory;
// - pending pixels without a neighbour left in the region are popped a run at a time.
#include "draw/fill.h"

#include <algorithm>

#include "display/allocation.h"
#include "display/lowlevel/module_state.h"
#include "tarvelix/tarvelix.h"

namespace tarvelix {

std::int16_t* stack_x;
std::int16_t* stack_y;
int sco;
int scomax;
std::uint8_t fc;
std::uint8_t sc;

namespace {

// Entries each stack has room for during a fill; 0 outside one.
int stack_room;

// The picture being filled and the two colours of the fill.
struct Region {
    std::uint8_t* pixels;
    int width;
    int height;
    std::uint8_t from;  // sc
    std::uint8_t to;    // fc
};

// The picture filled: Vesa.xsize x Vesa.ysize as every mode sets them. Sizes set by hand
// are cut to the rows the buffer holds, and to the columns and rows a 16-bit stack entry
// holds; a wider picture has nothing to fill.
constexpr int kMostCoordinates = 32768;

int picture_width() {
    return Vesa.xsize <= kMostCoordinates ? Vesa.xsize : 0;
}

int picture_height() {
    const int width = picture_width();
    if (width <= 0) return 0;
    return std::min({Vesa.ysize, kBufferSize / width, kMostCoordinates});
}

bool on_picture(int x, int y) {
    return x >= 0 && y >= 0 && x < picture_width() && y < picture_height();
}

std::uint8_t* pixel_at(const Region& region, int x, int y) {
    return region.pixels + static_cast<std::size_t>(y) * region.width + x;
}

// Whether any neighbour of the painted pixel (x, y) is still to be painted. A neighbour
// beyond the picture's edge is read as the pixel itself, which no longer matches.
bool has_region_neighbour(const Region& region, int x, int y) {
    const std::uint8_t* at = pixel_at(region, x, y);
    const std::uint8_t from = region.from;
    const bool right = at[x + 1 < region.width ? 1 : 0] == from;
    const bool below = at[y + 1 < region.height ? region.width : 0] == from;
    const bool left = at[x > 0 ? -1 : 0] == from;
    const bool above = at[y > 0 ? -region.width : 0] == from;
    return right | below | left | above;
}

// ---- The pending pixels: runs of pixels in a straight line

// The steps between the pixels of a run, by direction code.
enum Direction { kRightward, kDownward, kLeftward, kUpward };
constexpr int kStepX[4] = {1, 0, -1, 0};
constexpr int kStepY[4] = {0, 1, 0, -1};

// A run of two or more pixels takes two slots of the stacks, a single pixel one. The top
// slot holds the run's last pixel, its column marked by kRunMark; the slot below it holds
// the pixel count (low 16 bits in stack_x; in stack_y the higher bits and, from bit
// kDirectionShift, the direction). Columns and rows stay below 32768, as in every mode.
constexpr std::uint16_t kRunMark = 0x8000;
constexpr int kDirectionShift = 12;
constexpr std::uint16_t kCountHighMask = (1u << kDirectionShift) - 1;

// Every pixel pushed stays pending until it is popped, and the two stored in place of one
// are never more than two thirds of the region, so the slots in use stay below the
// stacks' room: a push needs no capacity test.
struct Pending {
    std::int16_t* xs;
    std::int16_t* ys;
    int slots;  // slots in use
    // The run on top, kept out of the stacks: its pixel count (0: none), its last pixel
    // (the next to be popped) and its direction when it has two or more.
    int count;
    int x;
    int y;
    int direction;
    int total;  // pixels pending in all
};

void store_top(Pending& p) {
    if (p.count == 1) {
        p.xs[p.slots] = static_cast<std::int16_t>(p.x);
        p.ys[p.slots] = static_cast<std::int16_t>(p.y);
        ++p.slots;
    } else {
        p.xs[p.slots] = static_cast<std::int16_t>(p.count & 0xFFFF);
        p.ys[p.slots] = static_cast<std::int16_t>((p.count >> 16) | p.direction << kDirectionShift);
        p.xs[p.slots + 1] = static_cast<std::int16_t>(p.x | kRunMark);
        p.ys[p.slots + 1] = static_cast<std::int16_t>(p.y);
        p.slots += 2;
    }
    p.count = 0;
}

void load_top(Pending& p) {
    const int top = p.slots - 1;
    const auto head = static_cast<std::uint16_t>(p.xs[top]);
    p.y = p.ys[top];
    if ((head & kRunMark) == 0) {
        p.x = head;
        p.count = 1;
        --p.slots;
        return;
    }
    p.x = head & ~kRunMark;
    const auto high = static_cast<std::uint16_t>(p.ys[top - 1]);
    p.count = static_cast<std::uint16_t>(p.xs[top - 1]) | (high & kCountHighMask) << 16;
    p.direction = high >> kDirectionShift;
    p.slots -= 2;
}

// The direction from (x0, y0) to its neighbour (x1, y1); -1 when they are no neighbours.
int direction_between(int x0, int y0, int x1, int y1) {
    const int dx = x1 - x0;
    const int dy = y1 - y0;
    if (dy == 0 && (dx == 1 || dx == -1)) return dx == 1 ? kRightward : kLeftward;
    if (dx == 0 && (dy == 1 || dy == -1)) return dy == 1 ? kDownward : kUpward;
    return -1;
}

// A push that does not continue the top run in its direction.
__attribute__((noinline)) void push_apart(Pending& p, int x, int y) {
    if (p.count == 1) {
        const int direction = direction_between(p.x, p.y, x, y);
        if (direction >= 0) {
            p.direction = direction;
            p.x = x;
            p.y = y;
            p.count = 2;
            return;
        }
    }
    if (p.count > 0) store_top(p);
    p.x = x;
    p.y = y;
    p.count = 1;
}

inline void push(Pending& p, int x, int y) {
    ++p.total;
    if (p.count >= 2 && x == p.x + kStepX[p.direction] && y == p.y + kStepY[p.direction]) {
        p.x = x;
        p.y = y;
        ++p.count;
        return;
    }
    push_apart(p, x, y);
}

// Pushes the n >= 1 pixels from (x, y) on in the direction, in that order, keeping them
// as n single pushes would.
void push_line(Pending& p, int x, int y, int n, int direction) {
    push(p, x, y);
    if (n == 1) return;
    const int last_y = y + (n - 1) * kStepY[direction];
    if (p.count >= 2 && p.direction != direction) {
        // (x, y) ended a run in another direction: the rest make a run of their own.
        store_top(p);
        p.x = x;
        p.count = n - 1;
    } else {
        p.count += n - 1;
    }
    p.y = last_y;
    p.direction = direction;
    p.total += n - 1;
}

// ---- Popping pixels that push nothing

// The number of pixels of the top run, from its last one on, that have no neighbour left
// in the region: popping them changes nothing but the count.
int pixels_without_neighbours(const Region& region, const Pending& p) {
    const int dx = kStepX[p.direction];
    const int dy = kStepY[p.direction];
    const int last = p.count - 1;
    if (has_region_neighbour(region, p.x, p.y)) return 0;
    if (last == 0) return 1;
    // The pixels between the run's ends have their neighbours along the run inside it,
    // painted; only the two beside them need a look.
    const int width = region.width;
    const std::uint8_t from = region.from;
    const int step = -(dy * width + dx);
    const int side_a = dx == 0 ? (p.x > 0 ? -1 : 0) : (p.y > 0 ? -width : 0);
    const int side_b = dx == 0 ? (p.x + 1 < width ? 1 : 0) : (p.y + 1 < region.height ? width : 0);
    const std::uint8_t* at = pixel_at(region, p.x, p.y) + step;
    constexpr int kGroup = 4;
    int i = 1;
    for (; i + kGroup <= last; i += kGroup, at += kGroup * step) {
        bool any = false;
        for (int k = 0; k < kGroup; ++k)
            any |= (at[k * step + side_a] == from) | (at[k * step + side_b] == from);
        if (any) break;
    }
    for (; i < last; ++i, at += step)
        if ((at[side_a] == from) | (at[side_b] == from)) return i;
    return has_region_neighbour(region, p.x - last * dx, p.y - last * dy) ? last : p.count;
}

// Pops the pending pixels that push nothing, up to the first that has a neighbour in the
// region, which is popped too and becomes (x, y). False when no pixel is left.
bool pop_until_neighbours(const Region& region, Pending& p, int& x, int& y) {
    while (p.total > 0) {
        if (p.count == 0) load_top(p);
        const int popped = pixels_without_neighbours(region, p);
        if (popped < p.count) {
            const int dx = kStepX[p.direction];
            const int dy = kStepY[p.direction];
            x = p.x - popped * dx;
            y = p.y - popped * dy;
            p.count -= popped + 1;
            p.total -= popped + 1;
            p.x = x - dx;
            p.y = y - dy;
            return true;
        }
        p.total -= p.count;
        p.count = 0;
    }
    return false;
}

// ---- Walking

// How the pixel being tested was reached: from the neighbour that pushed it last (whose
// side needs no test, it is painted), or popped from the stacks.
enum Heading { kPopped, kMovingRight, kMovingDown, kMovingLeft, kMovingUp };

// Walks down from (x, y), reached from above, while each test finds the pixel below as the
// last neighbour: only the one to the right may be pushed on the way. Stops at the pixel
// whose test does otherwise, untested.
void walk_down(const Region& region, Pending& p, int x, int& y, std::uint8_t*& at) {
    const int width = region.width;
    const std::uint8_t from = region.from;
    const bool has_right = x + 1 < width;
    const bool has_left = x > 0;
    int first_right = -1;  // the row from which the pixels to the right were pushed
    for (;;) {
        const bool right = has_right && at[1] == from;
        const bool below = y + 1 < region.height && at[width] == from;
        const bool left = has_left && at[-1] == from;
        if (left || !below) break;
        if (right) {
            if (first_right < 0) first_right = y;
            at[1] = region.to;
        } else if (first_right >= 0) {
            push_line(p, x + 1, first_right, y - first_right, kDownward);
            first_right = -1;
        }
        at[width] = region.to;
        at += width;
        ++y;
    }
    if (first_right >= 0) push_line(p, x + 1, first_right, y - first_right, kDownward);
}

// Walks up from (x, y), reached from below, while each test finds the pixel above: the
// ones to the right and to the left may be pushed on the way, in that order.
void walk_up(const Region& region, Pending& p, int x, int& y, std::uint8_t*& at) {
    const int width = region.width;
    const std::uint8_t from = region.from;
    const bool has_right = x + 1 < width;
    const bool has_left = x > 0;
    int first_right = -1;
    for (;;) {
        const bool above = y > 0 && at[-width] == from;
        if (!above) break;
        const bool right = has_right && at[1] == from;
        const bool left = has_left && at[-1] == from;
        if (left) {
            if (first_right >= 0) {
                push_line(p, x + 1, first_right, first_right - y, kUpward);
                first_right = -1;
            }
            if (right) {
                push(p, x + 1, y);
                at[1] = region.to;
            }
            push(p, x - 1, y);
            at[-1] = region.to;
        } else if (right) {
            if (first_right < 0) first_right = y;
            at[1] = region.to;
        } else if (first_right >= 0) {
            push_line(p, x + 1, first_right, first_right - y, kUpward);
            first_right = -1;
        }
        at[-width] = region.to;
        at -= width;
        --y;
    }
    if (first_right >= 0) push_line(p, x + 1, first_right, first_right - y, kUpward);
}

// Bits of the neighbours in the region, in the order they are tested.
constexpr int kRight = 1, kBelow = 2, kLeft = 4, kAbove = 8;

// One test with the neighbours of found in the region (not 0): all are painted, all but
// the last are pushed, and the last becomes the pixel tested next.
template <int found>
Heading take_neighbours(const Region& region, Pending& p, int& x, int& y, std::uint8_t*& at) {
    constexpr int last = (found & kAbove)   ? kUpward
                         : (found & kLeft)  ? kLeftward
                         : (found & kBelow) ? kDownward
                                            : kRightward;
    const int width = region.width;
    if ((found & kRight) && last != kRightward) push(p, x + 1, y);
    if ((found & kBelow) && last != kDownward) push(p, x, y + 1);
    if ((found & kLeft) && last != kLeftward) push(p, x - 1, y);
    if (found & kRight) at[1] = region.to;
    if (found & kBelow) at[width] = region.to;
    if (found & kLeft) at[-1] = region.to;
    if (found & kAbove) at[-width] = region.to;
    x += kStepX[last];
    y += kStepY[last];
    at += kStepY[last] * width + kStepX[last];
    return static_cast<Heading>(last + 1);
}

int neighbours_found(const Region& region, int x, int y, const std::uint8_t* at) {
    const int width = region.width;
    const std::uint8_t from = region.from;
    const bool right = at[x + 1 < width ? 1 : 0] == from;
    const bool below = at[y + 1 < region.height ? width : 0] == from;
    const bool left = at[x > 0 ? -1 : 0] == from;
    const bool above = at[y > 0 ? -width : 0] == from;
    return right * kRight | below * kBelow | left * kLeft | above * kAbove;
}

// Fills from the painted start pixel (x, y), which has a neighbour in the region, until no
// pixel is pending. high_water takes the most pixels pending at the top of a round (the
// pixel about to be popped included): that count only falls in a round that pushes
// nothing, so it is taken there.
void run_fill(const Region& region, Pending& pending, int x, int y, int& high_water) {
    Pending p = pending;
    Heading heading = kPopped;
    std::uint8_t* at = pixel_at(region, x, y);
    for (;;) {
        if (heading == kMovingDown)
            walk_down(region, p, x, y, at);
        else if (heading == kMovingUp)
            walk_up(region, p, x, y, at);
        switch (neighbours_found(region, x, y, at)) {
            case 0:
                if (p.total + 1 > high_water) high_water = p.total + 1;
                if (!pop_until_neighbours(region, p, x, y)) {
                    pending = p;
                    return;
                }
                at = pixel_at(region, x, y);
                heading = kPopped;
                break;
            case 1:
                heading = take_neighbours<1>(region, p, x, y, at);
                break;
            case 2:
                heading = take_neighbours<2>(region, p, x, y, at);
                break;
            case 3:
                heading = take_neighbours<3>(region, p, x, y, at);
                break;
            case 4:
                heading = take_neighbours<4>(region, p, x, y, at);
                break;
            case 5:
                heading = take_neighbours<5>(region, p, x, y, at);
                break;
            case 6:
                heading = take_neighbours<6>(region, p, x, y, at);
                break;
            case 7:
                heading = take_neighbours<7>(region, p, x, y, at);
                break;
            case 8:
                heading = take_neighbours<8>(region, p, x, y, at);
                break;
            case 9:
                heading = take_neighbours<9>(region, p, x, y, at);
                break;
            case 10:
                heading = take_neighbours<10>(region, p, x, y, at);
                break;
            case 11:
                heading = take_neighbours<11>(region, p, x, y, at);
                break;
            case 12:
                heading = take_neighbours<12>(region, p, x, y, at);
                break;
            case 13:
                heading = take_neighbours<13>(region, p, x, y, at);
                break;
            case 14:
                heading = take_neighbours<14>(region, p, x, y, at);
                break;
            default:
                heading = take_neighbours<15>(region, p, x, y, at);
                break;
        }
    }
}

// ---- The steps on their own, on stacks of plain pairs

struct Stack {
    std::int16_t* xs;
    std::int16_t* ys;
    int count;
    int room;
};

// Pushes the pair, narrowed to 16 bits; never past the stacks' room.
void push_pair(Stack& stack, int x, int y) {
    if (static_cast<unsigned>(stack.count) >= static_cast<unsigned>(stack.room)) return;
    stack.xs[stack.count] = static_cast<std::int16_t>(x);
    stack.ys[stack.count] = static_cast<std::int16_t>(y);
    ++stack.count;
}

void take_pair(const Region& region, Stack& stack, int x, int y) {
    std::uint8_t* pixel = pixel_at(region, x, y);
    if (*pixel != region.from) return;
    push_pair(stack, x, y);
    *pixel = region.to;
}

Region current_region() {
    return Region{drawbuf, picture_width(), picture_height(), sc, fc};
}

Stack global_stack() {
    return Stack{stack_x, stack_y, sco, stack_room};
}

// Stacks installed by hand outside a fill have no known room: nothing is pushed on them.
bool filling() {
    return stack_x != nullptr && stack_y != nullptr && stack_room > 0;
}

void release_stacks() {
    library_release(stack_x);
    library_release(stack_y);
    stack_x = nullptr;
    stack_y = nullptr;
    stack_room = 0;
}

}  // namespace

// 0 when done, also when nothing was to be done (c already the start colour, or a start
// point off the screen); 1 when the stacks cannot be allocated ("FILL POINTER ERROR"). The
// colour comes as an int, narrowed to its low 8 bits as putpixel narrows its own: so
// fill(x, y, 9) is this fill even where std::fill is in view as well, whose template would
// otherwise match an int colour better.
std::uint8_t fill(int sx, int sy, int c) {
    stack_x = nullptr;
    stack_y = nullptr;
    sco = 0;
    fc = static_cast<std::uint8_t>(c);
    const bool start_on_picture = on_picture(sx, sy);
    sc = start_on_picture ? drawbuf[static_cast<std::size_t>(sy) * picture_width() + sx] : 0;
    // Painting in the start colour would leave every painted pixel matching again, and a
    // start point off the picture has no region: both are nothing to do.
    if (!start_on_picture || sc == fc) return 0;
    if (Vesa.gramode >= kModeCount) {
        // Without a writer the start pixel stays as it is and the region could never be
        // used up; its putpixel stores the error text and the fill stops there.
        putpixel(sx, sy, fc);
        return 0;
    }

    const int entries = picture_width() * picture_height();
    const std::size_t bytes = sizeof(std::int16_t) * static_cast<std::size_t>(entries);
    stack_x = static_cast<std::int16_t*>(library_allocate(bytes));
    stack_y = static_cast<std::int16_t*>(library_allocate(bytes));
    if (stack_x == nullptr || stack_y == nullptr) {
        release_stacks();
        Vesa.errormsg = "FILL POINTER ERROR";
        return 1;
    }
    stack_room = entries;

    const Region region = current_region();
    *pixel_at(region, sx, sy) = fc;
    // A start pixel without a neighbour in the region pushes nothing: the loop never runs.
    if (has_region_neighbour(region, sx, sy)) {
        Pending pending{stack_x, stack_y, 0, 0, 0, 0, kRightward, 0};
        int high_water = scomax;
        run_fill(region, pending, sx, sy, high_water);
        scomax = high_water;
    }
    sco = 0;
    release_stacks();
    return 0;
}

void test(int x, int y) {
    if (!filling() || !on_picture(x, y)) return;
    const Region region = current_region();
    Stack stack = global_stack();
    if (x + 1 < region.width) take_pair(region, stack, x + 1, y);
    if (y + 1 < region.height) take_pair(region, stack, x, y + 1);
    if (x > 0) take_pair(region, stack, x - 1, y);
    if (y > 0) take_pair(region, stack, x, y - 1);
    sco = stack.count;
}

void addstack(int x, int y) {
    if (!filling()) return;
    Stack stack = global_stack();
    push_pair(stack, x, y);
    sco = stack.count;
}

void decstack() {
    if (!filling() || sco <= 0 || sco > stack_room) return;
    Stack stack = global_stack();
    --stack.count;
    sco = stack.count;
    test(stack.xs[stack.count], stack.ys[stack.count]);
}

}  // namespace tarvelix
