// Flood fill on an explicit stack (see fill.h). The fill reads the picture's bytes at
// drawbuf (rows of Vesa.xsize bytes, the bytes that getpixel reads and putpixel writes
// once a mode is set) into a grid of bits, one bit a pixel, set where the pixel has the
// start colour, a band of 64 rows at a time as the fill reaches it; it fills the grid, then
// paints the bytes whose bits it cleared.
//
// The grid keeps each column's bits together, in the order of its rows: the fill runs up
// and down columns, and so tests and clears many pixels of a column in a few words.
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
#include <cstring>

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

// Eight pixels loaded as one word hold pixel x + c in its byte c.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the fill reads pixels little-endian");

// Entries each stack has room for during a fill; 0 outside one.
int stack_room;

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

// ---- The grid: a bit a pixel, set while the pixel is still to be painted

// Column x's bits start at words + (x + 1) * per_column; row y is its bit y + kTopRows.
// The bits of the rows above and below the picture, and the columns left and right of it
// (-1 and width), stay clear: a neighbour beyond the picture's edge is never in the region.
constexpr int kTopRows =
    64;  // a word, so that each word of a column holds 64 rows from a multiple of 64

// The picture is read into the grid a band of 64 rows (a word of each column) at a time,
// with the bands above and below it, when the fill first scans a word of it; only the bands
// read are painted at the end. So the bands next to a band read are read too: a pixel whose
// bit the fill has looked at has its neighbours' bits read, and the tests of single pixels
// need no look at the bands. A fill paints only pixels it has looked at, so every word
// cleared has been read.
struct Grid {
    std::uint64_t* words;
    int per_column;  // words
    int width;
    int height;
    std::uint8_t* ready;         // by word of a column: whether its band has been read
    const std::uint8_t* pixels;  // the picture, rows of width bytes
    std::uint8_t from;           // the start colour
    std::uint64_t* original;     // the bands' words as read
    std::uint64_t* scratch;      // room for a word a column
};

int words_per_column(int height) {
    return (height + kTopRows + 1 + 63) / 64;  // at least one clear bit below the last row
}

std::size_t grid_words(int width, int height) {
    return static_cast<std::size_t>(width + 2) * words_per_column(height);
}

std::uint64_t* column(const Grid& grid, int x) {
    return grid.words + static_cast<std::size_t>(x + 1) * grid.per_column;
}

// The grid bit of row y.
int bit_of(int y) {
    return y + kTopRows;
}

int row_of(int bit) {
    return bit - kTopRows;
}

void read_band(const Grid& grid, int band);

// Reads the band of the word and those above and below it that are not read yet.
__attribute__((noinline, cold)) void read_bands_near(const Grid& grid, int word) {
    const int last = std::min(word + 1, grid.per_column - 1);
    for (int near = std::max(0, word - 1); near <= last; ++near)
        if (grid.ready[near] == 0) read_band(grid, near - kTopRows / 64);
}

// Makes sure the word of a column is read, and the words above and below it.
void need(const Grid& grid, int word) {
    if (__builtin_expect(grid.ready[word] == 0, 0)) read_bands_near(grid, word);
}

bool bit_set(const std::uint64_t* bits, int bit) {
    return (bits[bit >> 6] >> (bit & 63)) & 1;
}

void clear_bit(std::uint64_t* bits, int bit) {
    bits[bit >> 6] &= ~(std::uint64_t{1} << (bit & 63));
}

// Clears the bits from, ..., end - 1.
void clear_bits(std::uint64_t* bits, int from, int end) {
    if (from >= end) return;
    const int first = from >> 6, last = (end - 1) >> 6;
    const std::uint64_t low = ~std::uint64_t{0} << (from & 63);
    const std::uint64_t high = ~std::uint64_t{0} >> (63 - ((end - 1) & 63));
    if (first == last) {
        bits[first] &= ~(low & high);
        return;
    }
    bits[first] &= ~low;
    for (int i = first + 1; i < last; ++i) bits[i] = 0;
    bits[last] &= ~high;
}

// The lowest of the bits from, ..., end - 1 that word(i) has set; end when none is.
template <class Word>
int first_of(Word word, int from, int end) {
    if (from >= end) return end;
    int i = from >> 6;
    const int last = (end - 1) >> 6;
    std::uint64_t w = word(i) & (~std::uint64_t{0} << (from & 63));
    while (w == 0) {
        if (++i > last) return end;
        w = word(i);
    }
    return std::min(end, i * 64 + __builtin_ctzll(w));
}

// The highest of the bits from, ..., end - 1 that word(i) has set; from - 1 when none is.
template <class Word>
int last_of(Word word, int from, int end) {
    if (from >= end) return from - 1;
    int i = (end - 1) >> 6;
    const int first = from >> 6;
    std::uint64_t w = word(i) & (~std::uint64_t{0} >> (63 - ((end - 1) & 63)));
    while (w == 0) {
        if (--i < first) return from - 1;
        w = word(i);
    }
    return std::max(from - 1, i * 64 + 63 - __builtin_clzll(w));
}

int first_set(const Grid& grid, const std::uint64_t* bits, int from, int end) {
    return first_of([&grid, bits](int i) { return need(grid, i), bits[i]; }, from, end);
}

int first_clear(const Grid& grid, const std::uint64_t* bits, int from, int end) {
    return first_of([&grid, bits](int i) { return need(grid, i), ~bits[i]; }, from, end);
}

int last_set(const Grid& grid, const std::uint64_t* bits, int from, int end) {
    return last_of([&grid, bits](int i) { return need(grid, i), bits[i]; }, from, end);
}

int last_clear(const Grid& grid, const std::uint64_t* bits, int from, int end) {
    return last_of([&grid, bits](int i) { return need(grid, i), ~bits[i]; }, from, end);
}

bool in_region(const Grid& grid, int x, int y) {
    return bit_set(column(grid, x), bit_of(y));
}

void paint(const Grid& grid, int x, int y) {
    need(grid, bit_of(y) >> 6);
    clear_bit(column(grid, x), bit_of(y));
}

// Whether any neighbour of the painted pixel (x, y) is still to be painted.
bool has_region_neighbour(const Grid& grid, int x, int y) {
    const std::uint64_t* own = column(grid, x);
    const int bit = bit_of(y);
    // All four looked at without branches: the bits as numbers, or-ed (clang warns of | on
    // bools).
    const int any = int{bit_set(own + grid.per_column, bit)} | int{bit_set(own, bit + 1)} |
                    int{bit_set(own - grid.per_column, bit)} | int{bit_set(own, bit - 1)};
    return any != 0;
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

// ---- From the picture to the grid and back, a band of 64 rows at a time

constexpr int kBand = 64;  // the rows of a grid word
constexpr int kTile = 8;
constexpr std::uint64_t kLowBits = 0x0101010101010101;

// Sixteen pixels, compared at once where the machine has vectors of bytes.
typedef std::uint8_t Sixteen __attribute__((vector_size(16)));

std::uint64_t load_eight(const std::uint8_t* pixels) {
    std::uint64_t eight;
    std::memcpy(&eight, pixels, sizeof eight);
    return eight;
}

void store_eight(std::uint8_t* pixels, std::uint64_t eight) {
    std::memcpy(pixels, &eight, sizeof eight);
}

// The grid word of column x that holds the rows of the band.
std::uint64_t& band_word(const Grid& grid, int x, int band) {
    return column(grid, x)[band + kTopRows / kBand];
}

// Eight words as the rows of a matrix of 8 x 8 bytes, transposed: byte c of word t goes
// to byte t of word c. Blocks of four, two and one byte change places in turn.
void transpose_bytes(std::uint64_t (&words)[8]) {
    for (int t = 0; t < 4; ++t) {
        const std::uint64_t swapped = ((words[t] >> 32) ^ words[t + 4]) & 0x00000000FFFFFFFF;
        words[t + 4] ^= swapped;
        words[t] ^= swapped << 32;
    }
    for (int t : {0, 1, 4, 5}) {
        const std::uint64_t swapped = ((words[t] >> 16) ^ words[t + 2]) & 0x0000FFFF0000FFFF;
        words[t + 2] ^= swapped;
        words[t] ^= swapped << 16;
    }
    for (int t : {0, 2, 4, 6}) {
        const std::uint64_t swapped = ((words[t] >> 8) ^ words[t + 1]) & 0x00FF00FF00FF00FF;
        words[t + 1] ^= swapped;
        words[t] ^= swapped << 8;
    }
}

// The grid before any band is read: every bit clear, the words above and below the
// picture's bands counted as read.
void clear_grid(const Grid& grid) {
    std::memset(grid.words, 0, grid_words(grid.width, grid.height) * sizeof *grid.words);
    std::memset(grid.ready, 1, static_cast<std::size_t>(grid.per_column));
    for (int band = 0; band * kBand < grid.height; ++band) grid.ready[band + kTopRows / kBand] = 0;
}

// Reads the band's pixels of colour from into the grid and into its copy. The rows are
// read in order, sixteen pixels at a time; the scratch takes the band's bits by tile of
// 8 x 16 pixels, byte c of a tile the tile's rows in column c.
void read_band(const Grid& grid, int band) {
    const int width = grid.width;
    const int sixteens = width / 16;
    const Sixteen colours = Sixteen{} + grid.from;
    auto* tiles = reinterpret_cast<Sixteen*>(grid.scratch);
    const int rows = std::min(kBand, grid.height - band * kBand);
    const std::uint8_t* first_row = grid.pixels + static_cast<std::size_t>(band) * kBand * width;
    std::memset(tiles, 0, sizeof *tiles * kTile * sixteens);
    for (int r = 0; r < rows; ++r) {
        const std::uint8_t* row = first_row + static_cast<std::size_t>(r) * width;
        const auto bit = static_cast<std::uint8_t>(1 << (r % kTile));
        Sixteen* tile = tiles + r / kTile;
        for (int g = 0; g < sixteens; ++g, row += 16, tile += kTile) {
            Sixteen sixteen;
            std::memcpy(&sixteen, row, sizeof sixteen);
            *tile |= reinterpret_cast<Sixteen>(sixteen == colours) & bit;
        }
    }
    const auto store = [&grid, band](int x, std::uint64_t bits) {
        band_word(grid, x, band) = bits;
        grid.original[&band_word(grid, x, band) - grid.words] = bits;
    };
    for (int g = 0; g < sixteens; ++g) {
        std::uint64_t left[8], right[8];
        for (int t = 0; t < kTile; ++t) {
            std::memcpy(&left[t], &tiles[g * kTile + t], sizeof left[t]);
            std::memcpy(&right[t], reinterpret_cast<const std::uint8_t*>(&tiles[g * kTile + t]) + 8,
                        sizeof right[t]);
        }
        transpose_bytes(left);
        transpose_bytes(right);
        for (int c = 0; c < 8; ++c) {
            store(16 * g + c, left[c]);
            store(16 * g + 8 + c, right[c]);
        }
    }
    for (int x = 16 * sixteens; x < width; ++x) {
        std::uint64_t bits = 0;
        for (int r = 0; r < rows; ++r)
            bits |= std::uint64_t{first_row[static_cast<std::size_t>(r) * width + x] == grid.from}
                    << r;
        store(x, bits);
    }
    grid.ready[band + kTopRows / kBand] = 1;
}

// The band's pixels of column x that were read in the region and are painted now.
std::uint64_t painted_in_band(const Grid& grid, int x, int band) {
    const std::uint64_t& now = band_word(grid, x, band);
    return grid.original[&now - grid.words] & ~now;
}

// Paints in colour to the pixels of the bands read whose bits the fill has cleared. The
// rows are written in order, eight pixels at a time; the scratch takes a band's bits by
// tile of 8 x 8 pixels, byte c of a tile the tile's rows in column c.
void paint_picture(const Grid& grid, std::uint8_t* pixels, std::uint8_t to) {
    const std::uint64_t colours = to * kLowBits;
    const int width = grid.width;
    const int eights = width / kTile;
    std::uint64_t* scratch = grid.scratch;
    for (int band = 0; band * kBand < grid.height; ++band) {
        if (grid.ready[band + kTopRows / kBand] == 0) continue;
        const int rows = std::min(kBand, grid.height - band * kBand);
        std::uint8_t* first_row = pixels + static_cast<std::size_t>(band) * kBand * width;
        for (int g = 0; g < eights; ++g) {
            std::uint64_t tiles[8];
            for (int c = 0; c < 8; ++c) tiles[c] = painted_in_band(grid, kTile * g + c, band);
            transpose_bytes(tiles);
            for (int t = 0; t < kTile; ++t) scratch[t * eights + g] = tiles[t];
        }
        for (int r = 0; r < rows; ++r) {
            std::uint8_t* row = first_row + static_cast<std::size_t>(r) * width;
            const std::uint64_t* tile = scratch + r / kTile * eights;
            const int shift = r % kTile;
            for (int g = 0; g < eights; ++g, row += kTile) {
                const std::uint64_t bits = tile[g];
                if (bits == ~std::uint64_t{0}) {
                    store_eight(row, colours);
                } else if (bits != 0) {
                    const std::uint64_t painted = ((bits >> shift) & kLowBits) * 0xFF;
                    if (painted != 0)
                        store_eight(row, (load_eight(row) & ~painted) | (colours & painted));
                }
            }
        }
        for (int x = kTile * eights; x < width; ++x) {
            const std::uint64_t bits = painted_in_band(grid, x, band);
            for (int r = 0; r < rows; ++r)
                if ((bits >> r) & 1) first_row[static_cast<std::size_t>(r) * width + x] = to;
        }
    }
}

// ---- Popping pixels that push nothing

// The number of pixels of the top run, from its last one on, that have no neighbour left
// in the region: popping them changes nothing but the count.
int pixels_without_neighbours(const Grid& grid, const Pending& p) {
    const int dx = kStepX[p.direction];
    const int dy = kStepY[p.direction];
    const int last = p.count - 1;
    if (has_region_neighbour(grid, p.x, p.y)) return 0;
    if (last == 0) return 1;
    // The pixels between the run's ends have their neighbours along the run inside it,
    // painted; only the two beside them need a look.
    if (dx == 0) {
        const std::uint64_t* left = column(grid, p.x - 1);
        const std::uint64_t* right = column(grid, p.x + 1);
        const auto beside = [&grid, left, right](int i) {
            need(grid, i);
            return left[i] | right[i];
        };
        const int end = bit_of(p.y);
        if (dy > 0) {
            // Pushed downwards: the earlier pixels lie above the last.
            const int found = last_of(beside, end - (last - 1), end);
            if (found >= end - (last - 1)) return end - found;
        } else {
            const int found = first_of(beside, end + 1, end + last);
            if (found < end + last) return found - end;
        }
    } else {
        for (int i = 1, x = p.x - dx; i < last; ++i, x -= dx)
            if (in_region(grid, x, p.y - 1) || in_region(grid, x, p.y + 1)) return i;
    }
    return has_region_neighbour(grid, p.x - last * dx, p.y - last * dy) ? last : p.count;
}

// Pops the pending pixels that push nothing, up to the first that has a neighbour in the
// region, which is popped too and becomes (x, y). False when no pixel is left.
bool pop_until_neighbours(const Grid& grid, Pending& p, int& x, int& y) {
    while (p.total > 0) {
        if (p.count == 0) load_top(p);
        const int popped = pixels_without_neighbours(grid, p);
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

// Pushes and paints the pixels of column x still in the region among the rows of the bits
// from, ..., end - 1, each line of them in the direction, downwards or upwards.
void take_lines_down(const Grid& grid, Pending& p, int x, int from, int end) {
    std::uint64_t* bits = column(grid, x);
    int top = first_set(grid, bits, from, end);
    while (top < end) {
        const int bottom = first_clear(grid, bits, top + 1, end);
        push_line(p, x, row_of(top), bottom - top, kDownward);
        clear_bits(bits, top, bottom);
        top = first_set(grid, bits, bottom, end);
    }
}

void take_lines_up(const Grid& grid, Pending& p, int x, int from, int end) {
    std::uint64_t* bits = column(grid, x);
    int bottom = last_set(grid, bits, from, end);
    while (bottom >= from) {
        const int top = last_clear(grid, bits, from, bottom) + 1;
        push_line(p, x, row_of(bottom), bottom - top + 1, kUpward);
        clear_bits(bits, top, bottom + 1);
        bottom = last_set(grid, bits, from, top);
    }
}

// Walks down from (x, y), reached from above, while each test finds the pixel below as the
// last neighbour: only the one to the right may be pushed on the way. Stops at the pixel
// whose test does otherwise, untested. A walk never tests a pixel it has painted, so the
// whole walk is found from the bits as they were at its start.
void walk_down(const Grid& grid, Pending& p, int x, int& y, std::uint64_t* own) {
    const int start = bit_of(y);
    const int end = bit_of(grid.height) + 1;
    // The first pixel with its left neighbour in the region or its lower one not.
    const int stop = std::min(first_set(grid, own - grid.per_column, start, end),
                              first_clear(grid, own, start + 1, end) - 1);
    take_lines_down(grid, p, x + 1, start, stop);
    clear_bits(own, start + 1, stop + 1);
    y = row_of(stop);
}

// Walks up from (x, y), reached from below, while each test finds the pixel above: the
// ones to the right and to the left may be pushed on the way, in that order.
void walk_up(const Grid& grid, Pending& p, int x, int& y, std::uint64_t* own) {
    std::uint64_t* left = own - grid.per_column;
    std::uint64_t* right = own + grid.per_column;
    const int start = bit_of(y);
    // The first pixel whose upper neighbour is not in the region (above the picture none is).
    const int stop = last_clear(grid, own, 0, start) + 1;
    int next = start;  // the pixels from next up to stop are still to be walked
    while (next > stop) {
        const int left_found = last_set(grid, left, stop + 1, next + 1);
        take_lines_up(grid, p, x + 1, left_found + 1, next + 1);
        if (left_found <= stop) break;
        if (bit_set(right, left_found)) {
            push(p, x + 1, row_of(left_found));
            clear_bit(right, left_found);
        }
        push(p, x - 1, row_of(left_found));
        clear_bit(left, left_found);
        next = left_found - 1;
    }
    clear_bits(own, stop, start);
    y = row_of(stop);
}

// Bits of the neighbours in the region, in the order they are tested.
constexpr int kRight = 1, kBelow = 2, kLeft = 4, kAbove = 8;

// One test with the neighbours of found in the region (not 0): all are painted, all but
// the last are pushed, and the last becomes the pixel tested next.
template <int found>
Heading take_neighbours(const Grid& grid, Pending& p, int& x, int& y, std::uint64_t*& own) {
    constexpr int last = (found & kAbove)   ? kUpward
                         : (found & kLeft)  ? kLeftward
                         : (found & kBelow) ? kDownward
                                            : kRightward;
    if ((found & kRight) && last != kRightward) push(p, x + 1, y);
    if ((found & kBelow) && last != kDownward) push(p, x, y + 1);
    if ((found & kLeft) && last != kLeftward) push(p, x - 1, y);
    const int bit = bit_of(y);
    if (found & kRight) clear_bit(own + grid.per_column, bit);
    if (found & kBelow) clear_bit(own, bit + 1);
    if (found & kLeft) clear_bit(own - grid.per_column, bit);
    if (found & kAbove) clear_bit(own, bit - 1);
    x += kStepX[last];
    y += kStepY[last];
    own += kStepX[last] * grid.per_column;
    return static_cast<Heading>(last + 1);
}

int neighbours_found(const Grid& grid, int y, const std::uint64_t* own) {
    const int bit = bit_of(y);
    return bit_set(own + grid.per_column, bit) * kRight | bit_set(own, bit + 1) * kBelow |
           bit_set(own - grid.per_column, bit) * kLeft | bit_set(own, bit - 1) * kAbove;
}

// Fills from the painted start pixel (x, y), which has a neighbour in the region, until no
// pixel is pending. high_water takes the most pixels pending at the top of a round (the
// pixel about to be popped included): that count only falls in a round that pushes
// nothing, so it is taken there.
void run_fill(const Grid& grid, Pending& pending, int x, int y, int& high_water) {
    Pending p = pending;
    Heading heading = kPopped;
    std::uint64_t* own = column(grid, x);  // the column of the pixel tested
    for (;;) {
        if (heading == kMovingDown)
            walk_down(grid, p, x, y, own);
        else if (heading == kMovingUp)
            walk_up(grid, p, x, y, own);
        switch (neighbours_found(grid, y, own)) {
            case 0:
                if (p.total + 1 > high_water) high_water = p.total + 1;
                if (!pop_until_neighbours(grid, p, x, y)) {
                    pending = p;
                    return;
                }
                own = column(grid, x);
                heading = kPopped;
                break;
            case 1:
                heading = take_neighbours<1>(grid, p, x, y, own);
                break;
            case 2:
                heading = take_neighbours<2>(grid, p, x, y, own);
                break;
            case 3:
                heading = take_neighbours<3>(grid, p, x, y, own);
                break;
            case 4:
                heading = take_neighbours<4>(grid, p, x, y, own);
                break;
            case 5:
                heading = take_neighbours<5>(grid, p, x, y, own);
                break;
            case 6:
                heading = take_neighbours<6>(grid, p, x, y, own);
                break;
            case 7:
                heading = take_neighbours<7>(grid, p, x, y, own);
                break;
            case 8:
                heading = take_neighbours<8>(grid, p, x, y, own);
                break;
            case 9:
                heading = take_neighbours<9>(grid, p, x, y, own);
                break;
            case 10:
                heading = take_neighbours<10>(grid, p, x, y, own);
                break;
            case 11:
                heading = take_neighbours<11>(grid, p, x, y, own);
                break;
            case 12:
                heading = take_neighbours<12>(grid, p, x, y, own);
                break;
            case 13:
                heading = take_neighbours<13>(grid, p, x, y, own);
                break;
            case 14:
                heading = take_neighbours<14>(grid, p, x, y, own);
                break;
            default:
                heading = take_neighbours<15>(grid, p, x, y, own);
                break;
        }
    }
}

// ---- The steps on their own, on the picture's bytes and stacks of plain pairs

struct Region {
    std::uint8_t* pixels;
    int width;
    int height;
    std::uint8_t from;  // sc
    std::uint8_t to;    // fc
};

std::uint8_t* pixel_at(const Region& region, int x, int y) {
    return region.pixels + static_cast<std::size_t>(y) * region.width + x;
}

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

// ---- The fill's memory: the two stacks, then the grid with its copy and scratch

// A block for each stack, of the full room; false when either cannot be had (the other
// then goes back).
bool take_stacks(int entries) {
    const std::size_t bytes = sizeof(std::int16_t) * static_cast<std::size_t>(entries);
    stack_x = static_cast<std::int16_t*>(library_allocate(bytes));
    stack_y = static_cast<std::int16_t*>(library_allocate(bytes));
    if (stack_x == nullptr || stack_y == nullptr) return false;
    stack_room = entries;
    return true;
}

void release_stacks() {
    library_release(stack_x);
    library_release(stack_y);
    stack_x = nullptr;
    stack_y = nullptr;
    stack_room = 0;
}

// Fills the region of the start pixel (x, y), already painted, in the grid; the
// high-water mark goes to scomax.
void fill_grid(const Grid& grid, int x, int y) {
    // A start pixel without a neighbour in the region pushes nothing: the loop never runs.
    if (!has_region_neighbour(grid, x, y)) return;
    Pending pending{stack_x, stack_y, 0, 0, 0, 0, kRightward, 0};
    int high_water = scomax;
    run_fill(grid, pending, x, y, high_water);
    scomax = high_water;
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

    const int width = picture_width(), height = picture_height();
    const std::size_t words = grid_words(width, height);
    const int per_column = words_per_column(height);
    // The grid, its copy as read, the scratch of a band's tiles (a word a column) and the
    // bands read (a byte a word of a column).
    const std::size_t block_words = 2 * words + static_cast<std::size_t>(width) +
                                    (static_cast<std::size_t>(per_column) + 7) / 8;
    std::uint64_t* grid_block = nullptr;
    if (take_stacks(width * height))
        grid_block =
            static_cast<std::uint64_t*>(library_allocate(block_words * sizeof(std::uint64_t)));
    if (grid_block == nullptr) {
        release_stacks();
        Vesa.errormsg = "FILL POINTER ERROR";
        return 1;
    }

    std::uint64_t* original = grid_block + words;
    std::uint64_t* scratch = original + words;
    auto* ready = reinterpret_cast<std::uint8_t*>(scratch + width);
    const Grid grid{grid_block, per_column, width, height, ready, drawbuf, sc, original, scratch};
    clear_grid(grid);
    paint(grid, sx, sy);
    fill_grid(grid, sx, sy);
    paint_picture(grid, drawbuf, fc);
    library_release(grid_block);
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
