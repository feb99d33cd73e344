// Flood fill on an explicit stack (see fill.h). The fill reads and paints the picture's
// bytes directly: rows of Vesa.xsize bytes at drawbuf, the bytes that getpixel reads and
// putpixel writes once a mode is set, without a call per pixel.
#include "draw/fill.h"

#include "display/allocation.h"
#include "display/display_state.h"
#include "display/lowlevel/module_state.h"
#include "display/pixels.h"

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

struct Stack {
    std::int16_t* xs;
    std::int16_t* ys;
    int count;
    int room;
};

Region current_region() {
    return Region{drawbuf, Vesa.xsize, Vesa.ysize, sc, fc};
}

bool on_picture(int x, int y) {
    return x >= 0 && y >= 0 && x < Vesa.xsize && y < Vesa.ysize;
}

// Pushes the pair, narrowed to 16 bits. While fc differs from sc no pixel is pushed twice,
// so a fill never finds the stack full; the test guards the routines called on their own.
inline void push(Stack& stack, int x, int y) {
    if (static_cast<unsigned>(stack.count) >= static_cast<unsigned>(stack.room)) return;
    stack.xs[stack.count] = static_cast<std::int16_t>(x);
    stack.ys[stack.count] = static_cast<std::int16_t>(y);
    ++stack.count;
}

// A pixel of the picture with its address.
struct Cursor {
    int x;
    int y;
    std::uint8_t* pixel;
};

Cursor cursor_at(const Region& region, int x, int y) {
    return Cursor{x, y, region.pixels + static_cast<std::size_t>(y) * region.width + x};
}

// A neighbour of the region is pushed first and painted at once, before the next one is
// looked at; last becomes the neighbour pushed.
inline bool take(const Region& region, Stack& stack, int x, int y, std::uint8_t* pixel,
                 Cursor& last) {
    if (*pixel != region.from) return false;
    push(stack, x, y);
    *pixel = region.to;
    last = Cursor{x, y, pixel};
    return true;
}

// Right, below, left, above: the one above, pushed last, is the next to be popped.
// Returns whether any was pushed; last is then the one on top of the stack.
inline bool test_neighbours(const Region& region, Stack& stack, const Cursor& at, Cursor& last) {
    const int x = at.x;
    const int y = at.y;
    bool pushed = false;
    if (x + 1 < region.width) pushed |= take(region, stack, x + 1, y, at.pixel + 1, last);
    if (y + 1 < region.height)
        pushed |= take(region, stack, x, y + 1, at.pixel + region.width, last);
    if (x > 0) pushed |= take(region, stack, x - 1, y, at.pixel - 1, last);
    if (y > 0) pushed |= take(region, stack, x, y - 1, at.pixel - region.width, last);
    return pushed;
}

// Tests the start pixel, then pops and tests until the stack is empty, keeping the
// high-water mark of the entries pending at the top of each round.
void run_fill(const Region& region, Stack& stack, Cursor at, int& high_water) {
    Cursor last{};
    bool pushed = test_neighbours(region, stack, at, last);
    while (stack.count > 0) {
        if (stack.count > high_water) high_water = stack.count;
        --stack.count;
        // When the last test pushed, the top entry is the neighbour it pushed last: take
        // it from there rather than read it back from the stack.
        at = pushed ? last : cursor_at(region, stack.xs[stack.count], stack.ys[stack.count]);
        pushed = test_neighbours(region, stack, at, last);
    }
}

Stack global_stack() {
    return Stack{stack_x, stack_y, sco, stack_room};
}

bool filling() {
    return stack_x != nullptr && stack_y != nullptr;
}

void release_stacks() {
    library_release(stack_x);
    library_release(stack_y);
    stack_x = nullptr;
    stack_y = nullptr;
    stack_room = 0;
}

}  // namespace

std::uint8_t fill(int sx, int sy, std::uint8_t c) {
    stack_x = nullptr;
    stack_y = nullptr;
    sco = 0;
    fc = c;
    const bool start_on_picture = on_picture(sx, sy);
    sc = start_on_picture ? drawbuf[sy * Vesa.xsize + sx] : 0;
    // Painting in the start colour would leave every painted pixel matching again, and a
    // start point off the picture has no region: both are nothing to do.
    if (!start_on_picture || sc == fc) return 0;
    if (Vesa.gramode >= kModeCount) {
        // Without a writer the start pixel stays as it is and the region could never be
        // used up; its putpixel stores the error text and the fill stops there.
        putpixel(sx, sy, fc);
        return 0;
    }

    const int entries = Vesa.xsize * Vesa.ysize;
    const std::size_t bytes = sizeof(std::int16_t) * static_cast<std::size_t>(entries);
    stack_x = static_cast<std::int16_t*>(library_allocate(bytes));
    stack_y = static_cast<std::int16_t*>(library_allocate(bytes));
    if (!filling()) {
        release_stacks();
        Vesa.errormsg = "FILL POINTER ERROR";
        return 1;
    }
    stack_room = entries;

    const Region region = current_region();
    Stack stack = global_stack();
    const Cursor start = cursor_at(region, sx, sy);
    *start.pixel = fc;
    int high_water = scomax;
    run_fill(region, stack, start, high_water);
    scomax = high_water;
    sco = 0;
    release_stacks();
    return 0;
}

void test(int x, int y) {
    if (!filling() || !on_picture(x, y)) return;
    const Region region = current_region();
    Stack stack = global_stack();
    Cursor last{};
    test_neighbours(region, stack, cursor_at(region, x, y), last);
    sco = stack.count;
}

void addstack(int x, int y) {
    if (!filling()) return;
    Stack stack = global_stack();
    push(stack, x, y);
    sco = stack.count;
}

void decstack() {
    if (!filling() || sco <= 0 || sco > stack_room) return;
    Stack stack = global_stack();
    --stack.count;
    sco = stack.count;
    test(stack.xs[stack.count], stack.ys[stack.count]);
}
