// Sequences of calls of every drawing routine, with any argument values (the 16-bit and
// 32-bit extremes included), in every display state. The first byte picks the state (see
// start_display), the second the font, the third the picture it starts from; then each
// call takes a byte naming the routine and the bytes of its arguments. After every call
// the library state is compared with what is expected (see library_state.h): nothing
// outside Vesa.buffert may change but what the call owns (an image slot, the zone table,
// an error text, video memory for updateX). In the state of a single mode set the picture
// is checked too: exactly for the routines whose pixels follow from their rules directly;
// for sloped lines and ellipses every changed pixel must hold the call's colour and lie
// within the figure's bounds, and an ellipse's pixels must be mirrored round its centre.
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "display/lowlevel/bars.h"
#include "display/lowlevel/image_blocks.h"
#include "display/lowlevel/module_state.h"
#include "display/lowlevel/pixels.h"
#include "draw/fill.h"
#include "draw/text.h"
#include "draw/zones.h"
#include "fuzz_support.h"
#include "images/objects.h"
#include "library_state.h"
#include "picture_model.h"
#include "tarvelix/tarvelix.h"

using namespace tarvelix;

namespace {

using fuzz::finding;
using fuzz::Reader;

constexpr const char* kPutpixelError = "PUTPIXEL CRITICAL ERROR";
constexpr const char* kUpdateError = "UPDATEX CRITICAL ERROR";
constexpr const char* kFillError = "FILL POINTER ERROR";
constexpr const char* kSlotError = "GETIMAGE_empty POINTER ERROR";

constexpr std::size_t kHeaderBytes = 4;
constexpr std::size_t kLongestText = 200;
constexpr std::size_t kLongestOwnBlock = 4096;
constexpr std::int64_t kLongestRun = 262143;  // what GETPART's callers keep within
constexpr std::uint8_t kUntouched = 0xA5;     // the bytes of a destination before a capture

// Slots the calls use: a few of the table, its last one, and indices outside it.
constexpr int kSlots[] = {0, 1, 2, 3, 999, -1, 1000, -2147483647 - 1};

// Everything a sequence of calls works with.
struct Session {
    bool plain = false;  // the state of a single mode set: pictures are checked exactly
    fuzz::ExpectedState expected;
    std::vector<zonetype> zones;            // what the zone table should hold
    std::vector<std::uint8_t*> own_blocks;  // blocks the harness put into slots itself
    char call[200] = "";
};

bool valid_slot(int n) {
    return n >= 0 && n < kObjectSlots;
}

void describe(Session& s, const char* format, ...) __attribute__((format(printf, 2, 3)));
void describe(Session& s, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(s.call, sizeof s.call, format, arguments);
    va_end(arguments);
}

std::uint8_t* expected_picture(Session& s) {
    return fuzz::expected_buffer(&s.expected);
}

// For a call whose pixels are not foreseen: every changed byte must lie within the
// picture, in the box from (left, top) to (right, bottom), and hold colour. The changed
// bytes are then expected, and their offsets are added to changed when it is given.
void expect_changes_within(Session& s, std::int64_t left, std::int64_t top, std::int64_t right,
                           std::int64_t bottom, std::uint8_t colour,
                           std::vector<std::size_t>* changed = nullptr) {
    constexpr std::size_t kStretch = 256;
    const std::uint8_t* before = expected_picture(s);
    // Only the bytes the call may change: a change anywhere else shows in a later
    // comparison of the picture.
    const std::size_t first = s.expected.changes_first, end = s.expected.changes_end;
    for (std::size_t start = first; start < end; start += kStretch) {
        const std::size_t stop = std::min(start + kStretch, end);
        if (std::memcmp(before + start, Vesa.buffert + start, stop - start) == 0) continue;
        for (std::size_t i = start; i < stop; ++i) {
            if (before[i] == Vesa.buffert[i]) continue;
            const std::int64_t column = static_cast<std::int64_t>(i % Vesa.xsize);
            const std::int64_t row = static_cast<std::int64_t>(i / Vesa.xsize);
            if (i >= static_cast<std::size_t>(Vesa.bufsize) || column < left || column > right ||
                row < top || row > bottom) {
                finding("%s: changed pixel (%lld, %lld), outside (%lld, %lld) - (%lld, %lld)",
                        s.call, static_cast<long long>(column), static_cast<long long>(row),
                        static_cast<long long>(left), static_cast<long long>(top),
                        static_cast<long long>(right), static_cast<long long>(bottom));
            }
            if (Vesa.buffert[i] != colour) {
                finding("%s: pixel (%lld, %lld) became %d, not the colour %d", s.call,
                        static_cast<long long>(column), static_cast<long long>(row),
                        Vesa.buffert[i], colour);
            }
            fuzz::accept_buffer_byte(&s.expected, i);
            if (changed != nullptr) changed->push_back(i);
        }
    }
}

// A call that draws through putpixel outside the plain state: without a pixel writer it
// stores its error text.
void accept_unforeseen_pixels(Session& s) {
    fuzz::accept_error(&s.expected, s.call, {kPutpixelError});
}

void check(Session& s) {
    fuzz::check_state(s.expected, s.call);
}

// The next call may change the rows top to bottom of the picture, or any byte of it.
void may_change_rows(Session& s, std::int64_t top, std::int64_t bottom) {
    fuzz::expect_row_changes(&s.expected, top, bottom, s.call);
}
void may_change_picture(Session& s) {
    fuzz::expect_changes(&s.expected, 0, kBufferSize, s.call);
}

// ----- pixels -----

void call_putpixel(Reader& in, Session& s) {
    const int x = in.coordinate(), y = in.coordinate(), c = static_cast<int>(in.u32());
    describe(s, "putpixel(%d, %d, %d)", x, y, c);
    may_change_rows(s, y, y);
    putpixel(x, y, c);
    if (s.plain) {
        fuzz::model_pixel(expected_picture(s), x, y, static_cast<std::uint8_t>(c));
    } else {
        accept_unforeseen_pixels(s);
    }
    check(s);
}

// Where a fixed-width writer with rows of row_length bytes puts (x, y): a column within
// the row, a row within Vesa.ysize and a byte within the buffer; -1 for nowhere.
std::int64_t fixed_writer_offset(int x, int y, int row_length) {
    if (x < 0 || y < 0 || x >= row_length || y >= Vesa.ysize) return -1;
    const std::int64_t offset = std::int64_t{y} * row_length + x;
    return offset < kBufferSize ? offset : -1;
}

// The low-level writers called directly, their pixel foreseen in every plain state: the
// clip writer's on the picture, a fixed-width writer's by its own row length.
void call_pixel_writer(Reader& in, Session& s) {
    struct Writer {
        const char* name;
        void (*write)(int, int, std::uint8_t);
        int row_length;  // 0: scanline, with the clip test
    };
    static const Writer kWriters[] = {{"_putpixel", _putpixel, 0},
                                      {"putpixel_640", putpixel_640, 640},
                                      {"putpixel_320", putpixel_320, 320},
                                      {"putpixel_1024", putpixel_1024, 1024}};
    const Writer& writer = kWriters[in.byte() % 4];
    const int x = in.coordinate(), y = in.coordinate();
    const std::uint8_t c = in.byte();
    describe(s, "%s(%d, %d, %d)", writer.name, x, y, c);
    const std::int64_t offset =
        writer.row_length == 0 ? -1 : fixed_writer_offset(x, y, writer.row_length);
    if (writer.row_length == 0) {
        may_change_rows(s, y, y);
    } else if (offset >= 0) {
        fuzz::expect_changes(&s.expected, static_cast<std::size_t>(offset),
                             static_cast<std::size_t>(offset) + 1, s.call);
    }
    writer.write(x, y, c);
    if (!s.plain) {
        fuzz::accept_buffer(&s.expected);
    } else if (writer.row_length == 0) {
        fuzz::model_pixel(expected_picture(s), x, y, c);
    } else if (offset >= 0) {
        expected_picture(s)[offset] = c;
    }
    check(s);
}

void call_getpixel(Reader& in, Session& s) {
    const int x = in.coordinate(), y = in.coordinate();
    describe(s, "getpixel(%d, %d)", x, y);
    const std::uint8_t got = getpixel(x, y);
    if (s.plain) {
        const bool on = x >= 0 && y >= 0 && x < Vesa.xsize && y < Vesa.ysize;
        const std::uint8_t want = on ? Vesa.buffert[y * Vesa.xsize + x] : 0;
        if (got != want) finding("%s returned %d, not %d", s.call, got, want);
    }
    check(s);
}

void call_memb(Reader& in, Session& s) {
    const std::uint32_t offset = in.u32() % kBufferSize;
    const std::uint8_t value = in.byte();
    describe(s, "MEMB(buffer + %u, %d)", offset, value);
    fuzz::expect_changes(&s.expected, offset, offset + 1, s.call);
    MEMB(Vesa.buffert + offset, value);
    expected_picture(s)[offset] = value;
    check(s);
}

void call_cls(Reader& in, Session& s) {
    const std::uint8_t col = in.byte();
    describe(s, "cls(%d)", col);
    may_change_picture(s);
    cls(col);
    // The first bufsize bytes, in every state: bufsize is always a mode's picture or 0.
    std::memset(expected_picture(s), col, static_cast<std::size_t>(Vesa.bufsize));
    check(s);
}

// ----- lines, rectangles, bars, spans -----

void call_line(Reader& in, Session& s) {
    const auto x1 = static_cast<std::int16_t>(in.coordinate());
    const auto y1 = static_cast<std::int16_t>(in.coordinate());
    const auto x2 = static_cast<std::int16_t>(in.coordinate());
    const auto y2 = static_cast<std::int16_t>(in.coordinate());
    const std::uint8_t c = in.byte();
    describe(s, "line(%d, %d, %d, %d, %d)", x1, y1, x2, y2, c);
    may_change_rows(s, std::min(y1, y2) - 1, std::max(y1, y2) + 1);
    line(x1, y1, x2, y2, c);
    if (!s.plain) {
        accept_unforeseen_pixels(s);
    } else if (x1 == x2 || y1 == y2) {
        // Horizontal and vertical lines: every pixel between the ends, both included.
        std::uint8_t* picture = expected_picture(s);
        for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x) {
            for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y)
                fuzz::model_pixel(picture, x, y, c);
        }
    } else {
        // The slope and intercept in single precision put a pixel at most one column or
        // row past the endpoints' box.
        expect_changes_within(s, std::min(x1, x2) - 1, std::min(y1, y2) - 1, std::max(x1, x2) + 1,
                              std::max(y1, y2) + 1, c);
    }
    check(s);
}

void call_rectangle(Reader& in, Session& s) {
    const int x1 = in.coordinate(), y1 = in.coordinate(), x2 = in.coordinate(),
              y2 = in.coordinate();
    const std::uint8_t c = in.byte();
    describe(s, "rectangle(%d, %d, %d, %d, %d)", x1, y1, x2, y2, c);
    const int ay = static_cast<std::int16_t>(y1), by = static_cast<std::int16_t>(y2);
    may_change_rows(s, std::min(ay, by), std::max(ay, by));
    rectangle(x1, y1, x2, y2, c);
    if (s.plain) {
        // Its edges are horizontal and vertical lines between the corners narrowed to
        // 16 bits: exactly the ring of the box, where it lies on the screen.
        const int ax = static_cast<std::int16_t>(x1), bx = static_cast<std::int16_t>(x2);
        const int left = std::min(ax, bx), right = std::max(ax, bx);
        const int top = std::min(ay, by), bottom = std::max(ay, by);
        std::uint8_t* picture = expected_picture(s);
        for (int x = std::max(left, 0); x <= std::min(right, Vesa.xsize - 1); ++x) {
            fuzz::model_pixel(picture, x, top, c);
            fuzz::model_pixel(picture, x, bottom, c);
        }
        for (int y = std::max(top, 0); y <= std::min(bottom, Vesa.ysize - 1); ++y) {
            fuzz::model_pixel(picture, left, y, c);
            fuzz::model_pixel(picture, right, y, c);
        }
    } else {
        accept_unforeseen_pixels(s);
    }
    check(s);
}

void model_fill_rows(std::uint8_t* picture, int left, int top, int right, int bottom,
                     std::uint8_t colour) {
    for (int y = top; y <= bottom; ++y) {
        std::memset(picture + static_cast<std::size_t>(y) * Vesa.xsize + left, colour,
                    static_cast<std::size_t>(right - left + 1));
    }
}

void call_bar(Reader& in, Session& s) {
    auto x1 = static_cast<std::int16_t>(in.coordinate());
    auto y1 = static_cast<std::int16_t>(in.coordinate());
    auto x2 = static_cast<std::int16_t>(in.coordinate());
    auto y2 = static_cast<std::int16_t>(in.coordinate());
    const std::uint8_t c = in.byte();
    describe(s, "bar(%d, %d, %d, %d, %d)", x1, y1, x2, y2, c);
    may_change_rows(s, std::min(y1, y2), std::max(y1, y2));
    bar(x1, y1, x2, y2, c);
    if (s.plain) {
        if (x1 > x2) std::swap(x1, x2);
        if (y1 > y2) std::swap(y1, y2);
        // Dropped whole when its top-left corner is off the screen, cut at the right and
        // the bottom edge.
        if (x1 >= 0 && y1 >= 0 && x1 < Vesa.xsize && y1 < Vesa.ysize) {
            model_fill_rows(expected_picture(s), x1, y1, std::min<int>(x2, Vesa.xsize - 1),
                            std::min<int>(y2, Vesa.ysize - 1), c);
        }
    }
    check(s);
}

void call_horline(Reader& in, Session& s) {
    const auto xa = static_cast<std::int16_t>(in.coordinate());
    const auto xb = static_cast<std::int16_t>(in.coordinate());
    const auto y = static_cast<std::int16_t>(in.coordinate());
    const std::uint8_t c = in.byte();
    describe(s, "HORLINE(%d, %d, %d, %d)", xa, xb, y, c);
    may_change_rows(s, y, y);
    HORLINE(xa, xb, y, c);
    if (s.plain) {
        // The span between the ends, cut at column 0 and at the right edge; nothing on a
        // row off the screen.
        const int left = std::max<int>(std::min(xa, xb), 0);
        const int right = std::min<int>(std::max(xa, xb), Vesa.xsize - 1);
        if (y >= 0 && y < Vesa.ysize && left <= right) {
            model_fill_rows(expected_picture(s), left, y, right, y, c);
        }
    }
    check(s);
}

// ----- ellipses and circles -----

// Below this radius every step of a sweep is a whole float, so that a circle's two sweeps
// find the same offsets.
constexpr int kExactRadius = 1 << 24;

// Every point of an outline is set in all four quadrants round the centre (x1, y1), and
// a circle's points also with their offsets exchanged: each mirror image of a changed
// pixel that lies on the screen must hold the colour.
void check_mirrored(Session& s, int x1, int y1, const std::vector<std::size_t>& changed,
                    std::uint8_t col, bool circle) {
    for (const std::size_t i : changed) {
        const std::int64_t dx = static_cast<std::int64_t>(i % Vesa.xsize) - x1;
        const std::int64_t dy = static_cast<std::int64_t>(i / Vesa.xsize) - y1;
        const std::int64_t mirrors[][2] = {{-dx, dy}, {dx, -dy}, {-dx, -dy}, {dy, dx},
                                           {-dy, dx}, {dy, -dx}, {-dy, -dx}};
        const int count = circle ? 7 : 3;
        for (int m = 0; m < count; ++m) {
            const std::int64_t x = x1 + mirrors[m][0], y = y1 + mirrors[m][1];
            if (x < 0 || y < 0 || x >= Vesa.xsize || y >= Vesa.ysize) continue;
            if (Vesa.buffert[y * Vesa.xsize + x] != col) {
                finding("%s: (%lld, %lld) is set, its mirror image (%lld, %lld) is not", s.call,
                        static_cast<long long>(x1 + dx), static_cast<long long>(y1 + dy),
                        static_cast<long long>(x), static_cast<long long>(y));
            }
        }
    }
}

// The offsets are rounded in single precision: past 2^24 they can reach a little beyond
// the radius.
std::int64_t ellipse_margin(int xa, int ya) {
    return 1 + (std::max(xa, ya) >> 22);
}

// The rows an ellipse with centre row y1 and these radii may change: none without a
// positive radius each way.
void may_change_ellipse(Session& s, int y1, int xa, int ya) {
    if (xa <= 0 || ya <= 0) return;
    const std::int64_t margin = ellipse_margin(xa, ya);
    may_change_rows(s, std::int64_t{y1} - ya - margin, std::int64_t{y1} + ya + margin);
}

void draw_ellipse(Session& s, int x1, int y1, int xa, int ya, std::uint8_t col) {
    if (s.plain) {
        if (xa > 0 && ya > 0) {
            const std::int64_t margin = ellipse_margin(xa, ya);
            std::vector<std::size_t> changed;
            expect_changes_within(s, std::int64_t{x1} - xa - margin, std::int64_t{y1} - ya - margin,
                                  std::int64_t{x1} + xa + margin, std::int64_t{y1} + ya + margin,
                                  col, &changed);
            check_mirrored(s, x1, y1, changed, col, xa == ya && xa < kExactRadius);
            // The extreme points at the ends of a radius are set where that radius is exact
            // as a float: the sweep's last step then has the ratio 1 and the offset 0. Past
            // 2^24 the step rounds to another float, and its point lands elsewhere.
            const struct {
                std::int64_t x, y;
                bool exact;
            } extremes[] = {{std::int64_t{x1} + xa, y1, xa <= kExactRadius},
                            {std::int64_t{x1} - xa, y1, xa <= kExactRadius},
                            {x1, std::int64_t{y1} + ya, ya <= kExactRadius},
                            {x1, std::int64_t{y1} - ya, ya <= kExactRadius}};
            for (const auto& p : extremes) {
                if (!p.exact) continue;
                if (p.x < 0 || p.y < 0 || p.x >= Vesa.xsize || p.y >= Vesa.ysize) continue;
                if (Vesa.buffert[p.y * Vesa.xsize + p.x] != col) {
                    finding("%s: extreme point (%lld, %lld) not set", s.call,
                            static_cast<long long>(p.x), static_cast<long long>(p.y));
                }
            }
        }
    } else {
        accept_unforeseen_pixels(s);
    }
    check(s);
}

void call_ellipse(Reader& in, Session& s) {
    const int x1 = in.coordinate(), y1 = in.coordinate(), xa = in.extent(), ya = in.extent();
    const std::uint8_t col = in.byte();
    describe(s, "ellipse(%d, %d, %d, %d, %d)", x1, y1, xa, ya, col);
    may_change_ellipse(s, y1, xa, ya);
    ellipse(x1, y1, xa, ya, col);
    draw_ellipse(s, x1, y1, xa, ya, col);
}

void call_circle(Reader& in, Session& s) {
    const int x1 = in.coordinate(), y1 = in.coordinate(), r = in.extent();
    const std::uint8_t col = in.byte();
    describe(s, "circle(%d, %d, %d, %d)", x1, y1, r, col);
    may_change_ellipse(s, y1, r, r);
    circle(x1, y1, r, col);
    draw_ellipse(s, x1, y1, r, r, col);
}

// ----- flood fill -----

// The 4-connected region of the start pixel's colour painted c, worked out a row span at
// a time: a seed's span is widened left and right as far as the colour goes and painted,
// and every run of that colour in the rows above and below the span gets a seed.
void model_fill(std::uint8_t* picture, int sx, int sy, std::uint8_t c) {
    const int width = Vesa.xsize, height = Vesa.ysize;
    const std::uint8_t from = picture[sy * width + sx];
    // Every seed is a pixel of the old colour, painted when its span is; a pixel has at
    // most two seeds (from the rows above and below), so room for two per pixel suffices.
    static std::vector<int> seeds(2 * kBufferSize + 1);
    std::size_t count = 0;
    seeds[count++] = sy * width + sx;
    const auto seed_runs = [&](int row, int left, int right) {
        if (row < 0 || row >= height) return;
        const std::uint8_t* line = picture + static_cast<std::size_t>(row) * width;
        for (int x = left; x <= right; ++x) {
            if (line[x] != from) continue;
            seeds[count++] = row * width + x;
            while (x <= right && line[x] == from) ++x;
        }
    };
    while (count > 0) {
        const int at = seeds[--count];
        if (picture[at] != from) continue;
        const int y = at / width;
        std::uint8_t* line = picture + static_cast<std::size_t>(y) * width;
        int left = at % width, right = left;
        while (left > 0 && line[left - 1] == from) --left;
        while (right + 1 < width && line[right + 1] == from) ++right;
        std::memset(line + left, c, static_cast<std::size_t>(right - left + 1));
        seed_runs(y - 1, left, right);
        seed_runs(y + 1, left, right);
    }
}

void call_fill(Reader& in, Session& s) {
    const int sx = in.coordinate(), sy = in.coordinate();
    const std::uint8_t c = in.byte();
    describe(s, "fill(%d, %d, %d)", sx, sy, c);
    may_change_picture(s);
    const int failure_pending = fuzz::allocations_before_failure();
    const std::uint8_t result = fill(sx, sy, c);
    if (s.plain) {
        std::uint8_t* picture = expected_picture(s);
        const bool on = sx >= 0 && sy >= 0 && sx < Vesa.xsize && sy < Vesa.ysize;
        const bool work = on && picture[sy * Vesa.xsize + sx] != c;
        // The two stacks are the fill's only allocations.
        const bool fails = work && (failure_pending == 1 || failure_pending == 2);
        if (result != (fails ? 1 : 0)) finding("%s returned %d", s.call, result);
        if (fails) {
            fuzz::accept_error(&s.expected, s.call, {kFillError});
            if (Vesa.errormsg == nullptr || std::strcmp(Vesa.errormsg, kFillError) != 0)
                finding("%s failed without its error text", s.call);
        } else if (work) {
            model_fill(picture, sx, sy, c);
        }
    } else {
        if (result > 1) finding("%s returned %d", s.call, result);
        fuzz::accept_error(&s.expected, s.call, {kFillError, kPutpixelError});
    }
    check(s);
}

// The fill's steps called outside a fill do nothing.
void call_fill_step(Reader& in, Session& s) {
    const int which = in.byte() % 3;
    const int x = in.coordinate(), y = in.coordinate();
    static const char* const kNames[] = {"test", "addstack", "decstack"};
    describe(s, "%s(%d, %d) outside a fill", kNames[which], x, y);
    if (which == 0) test(x, y);
    if (which == 1) addstack(x, y);
    if (which == 2) decstack();
    check(s);
}

// ----- text -----

void call_printchar(Reader& in, Session& s) {
    const int x = in.coordinate(), y = in.coordinate();
    const std::uint8_t asci = in.byte(), color = in.byte();
    describe(s, "printchar(%d, %d, %d, %d)", x, y, asci, color);
    may_change_rows(s, y, std::int64_t{y} + 7);
    printchar(x, y, asci, color);
    if (s.plain) {
        fuzz::model_printchar(expected_picture(s), x, y, asci, color);
    } else {
        accept_unforeseen_pixels(s);
    }
    check(s);
}

void call_textxy(Reader& in, Session& s) {
    const int sx = in.coordinate(), sy = in.coordinate();
    const std::uint8_t color = in.byte();
    std::size_t length = 0;
    const std::uint8_t* text = in.bytes(in.byte() % (kLongestText + 1), &length);
    const auto string = fuzz::c_string(text, length);
    describe(s, "textxy(%d, %d, %zu bytes, %d)", sx, sy, length, color);
    may_change_rows(s, sy, std::int64_t{sy} + 7);
    textxy(sx, sy, string.get(), color);
    if (s.plain) {
        fuzz::model_textxy(expected_picture(s), sx, sy, string.get(), color);
    } else {
        accept_unforeseen_pixels(s);
    }
    check(s);
}

// ----- images -----

// The rows an image block drawn with its top row at y may change (its header's height).
void may_change_image_rows(Session& s, int y, const std::uint8_t* block) {
    if (block == nullptr) return;
    const int height = block[2] | block[3] << 8;
    may_change_rows(s, y, std::int64_t{y} + height - 1);
}

int slot_number(Reader& in) {
    return kSlots[in.byte() % (sizeof kSlots / sizeof kSlots[0])];
}

// A pixel size for getimage_empty: small, a rectangle's, huge or negative.
int image_size(Reader& in) {
    switch (in.byte() % 4) {
        case 0:
            return in.u16();
        case 1:
            return in.byte() * in.byte();
        case 2:
            return static_cast<int>(in.u32() % (std::uint32_t{1} << 21));
        default: {
            static const int kExtremes[] = {-1, -2147483647 - 1, 2147483647,
                                            static_cast<int>(fuzz::kLargestAllocation)};
            return kExtremes[in.byte() % 4];
        }
    }
}

bool all_zero(const std::uint8_t* bytes, std::size_t count) {
    static const std::uint8_t zeros[4096] = {};
    for (std::size_t done = 0; done < count; done += sizeof zeros) {
        if (std::memcmp(bytes + done, zeros, std::min(sizeof zeros, count - done)) != 0)
            return false;
    }
    return true;
}

// getimage_empty(size, n), checked: a zeroed block of size + 4 bytes, or an empty slot
// and the error text.
void prepare_slot(Session& s, int size, int n) {
    const int failure_pending = fuzz::allocations_before_failure();
    getimage_empty(size, n);
    const bool fits =
        size >= 0 && static_cast<std::size_t>(size) + kHeaderBytes <= fuzz::kLargestAllocation;
    const bool fails = !valid_slot(n) || !fits || failure_pending == 1;
    if (fails) {
        if (valid_slot(n) && obj[n] != nullptr)
            finding("%s: failed, yet the slot is filled", s.call);
        fuzz::accept_error(&s.expected, s.call, {kSlotError});
        if (Vesa.errormsg == nullptr || std::strcmp(Vesa.errormsg, kSlotError) != 0)
            finding("%s failed without its error text", s.call);
    } else {
        const std::size_t bytes = static_cast<std::size_t>(size) + kHeaderBytes;
        if (obj[n] == nullptr || obj_bytes(n) != bytes)
            finding("%s: no block of %zu bytes", s.call, bytes);
        if (!all_zero(obj[n], bytes)) finding("%s: the new block is not all 0", s.call);
    }
    fuzz::accept_slot(&s.expected, n);
}

// A slot prepared, and then, as a caller would, given a header and pixels.
void call_prepare_slot(Reader& in, Session& s) {
    const int size = image_size(in), n = slot_number(in);
    describe(s, "getimage_empty(%d, %d)", size, n);
    prepare_slot(s, size, n);
    check(s);
    if (!valid_slot(n) || obj[n] == nullptr || in.byte() % 2 == 0) return;
    // The header may claim more pixels than the block holds.
    const std::uint16_t width = in.u16(), height = in.u16();
    obj[n][0] = static_cast<std::uint8_t>(width);
    obj[n][1] = static_cast<std::uint8_t>(width >> 8);
    obj[n][2] = static_cast<std::uint8_t>(height);
    obj[n][3] = static_cast<std::uint8_t>(height >> 8);
    const std::uint8_t first = in.byte(), step = in.byte();
    const std::size_t bytes = obj_bytes(n);
    for (std::size_t i = kHeaderBytes; i < bytes; ++i)
        obj[n][i] = static_cast<std::uint8_t>(first + step * i);
}

// A block of the harness's own with a true header, put into an empty slot as a caller
// may: the table trusts its header and never releases it.
void call_own_block_in_slot(Reader& in, Session& s) {
    const int n = slot_number(in);
    const std::uint16_t width = in.u16() % 1200, height = in.u16() % 900;
    if (!valid_slot(n) || obj[n] != nullptr) return;
    const std::size_t bytes = kHeaderBytes + std::size_t{width} * height;
    auto* block = static_cast<std::uint8_t*>(std::malloc(bytes));
    s.own_blocks.push_back(block);
    block[0] = static_cast<std::uint8_t>(width);
    block[1] = static_cast<std::uint8_t>(width >> 8);
    block[2] = static_cast<std::uint8_t>(height);
    block[3] = static_cast<std::uint8_t>(height >> 8);
    // Pixels that differ along a row and from row to row: each row a stretch of one
    // pattern, from an offset that changes from row to row.
    static const std::vector<std::uint8_t> pattern = [] {
        std::vector<std::uint8_t> bytes(1200 + 256);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(i * 13 + i / 97);
        return bytes;
    }();
    const std::uint8_t first = in.byte();
    for (std::size_t row = 0; row < height; ++row) {
        std::memcpy(block + kHeaderBytes + row * width, pattern.data() + (first + row * 7) % 256,
                    width);
    }
    obj[n] = block;
    fuzz::accept_slot(&s.expected, n);
}

void call_putimage(Reader& in, Session& s) {
    const int x1 = in.coordinate(), y1 = in.coordinate(), n = slot_number(in);
    describe(s, "putimage(%d, %d, slot %d)", x1, y1, n);
    const std::uint8_t* block = valid_slot(n) ? obj[n] : nullptr;
    may_change_image_rows(s, y1, block);
    const int result = putimage(x1, y1, n);
    const int want = fuzz::model_putimage_result(x1, y1, block);
    if (result != want) finding("%s returned %d, not %d", s.call, result, want);
    if (s.plain && result == 0 && block != nullptr) {
        fuzz::model_image(expected_picture(s), x1, y1, block, obj_bytes(n));
    }
    check(s);
}

// _putimage of a block of the harness's: either exactly the input's bytes with their
// length given, or a block with a true header and the default length.
void call_low_putimage(Reader& in, Session& s) {
    const int x = in.coordinate(), y = in.coordinate();
    const bool trusted = in.byte() % 2 == 0;
    std::vector<std::uint8_t> content;
    if (trusted) {
        const std::uint16_t width = in.byte(), height = in.byte();
        content.resize(kHeaderBytes + std::size_t{width} * height);
        content[0] = static_cast<std::uint8_t>(width);
        content[2] = static_cast<std::uint8_t>(height);
        for (std::size_t i = kHeaderBytes; i < content.size(); ++i)
            content[i] = static_cast<std::uint8_t>(i * 7 + i / 3);
    } else {
        std::size_t got = 0;
        const std::uint8_t* bytes = in.bytes(in.count(kLongestOwnBlock), &got);
        content.assign(bytes, bytes + got);
    }
    // A block of exactly its length on the heap, so that a read past it shows.
    const std::size_t length = content.size();
    auto* block = static_cast<std::uint8_t*>(std::malloc(length == 0 ? 1 : length));
    if (length > 0) std::memcpy(block, content.data(), length);
    describe(s, "_putimage(%d, %d, block of %zu bytes%s)", x, y, length,
             trusted ? ", trusting its header" : "");
    may_change_image_rows(s, y, length >= kHeaderBytes ? block : nullptr);
    if (trusted) {
        _putimage(x, y, block);
    } else {
        _putimage(x, y, block, length);
    }
    if (s.plain && x >= 0 && y >= 0 && x < Vesa.xsize && y < Vesa.ysize) {
        fuzz::model_image(expected_picture(s), x, y, block, trusted ? SIZE_MAX : length);
    }
    std::free(block);
    check(s);
}

// _GETIMAGE into a slot prepared for it, with obj_bytes as the room, or into a block of
// the harness's of any size.
void call_getimage(Reader& in, Session& s) {
    const int x1 = in.coordinate(), y1 = in.coordinate(), x2 = in.coordinate(),
              y2 = in.coordinate();
    const std::uint8_t how = in.byte();
    const bool into_slot = how % 2 == 0;
    // Room for the whole rectangle, as a caller prepares it, or any size.
    const auto side = [](int a, int b) {
        return std::min<std::int64_t>(std::abs(std::int64_t{a} - b) + 1, 1 << 20);
    };
    const std::int64_t natural = side(x1, x2) * side(y1, y2);
    const int size =
        how % 4 < 2 ? static_cast<int>(std::min<std::int64_t>(natural, INT32_MAX)) : image_size(in);
    if (into_slot) {
        const int n = slot_number(in);
        describe(s, "getimage_empty(%d, %d) for _GETIMAGE", size, n);
        prepare_slot(s, size, n);
        check(s);
        if (!valid_slot(n) || obj[n] == nullptr) return;
        const std::size_t room = obj_bytes(n);
        describe(s, "_GETIMAGE(%d, %d, %d, %d, slot %d of %zu bytes)", x1, y1, x2, y2, n, room);
        _GETIMAGE(x1, y1, x2, y2, obj[n], room);
        if (s.plain) {
            fuzz::check_capture(expected_picture(s), x1, y1, x2, y2, obj[n], 0, room, s.call);
        }
    } else {
        const std::size_t room = size < 0 ? 0 : static_cast<std::size_t>(size) % (1 << 20);
        auto* destination = static_cast<std::uint8_t*>(std::malloc(room == 0 ? 1 : room));
        std::memset(destination, kUntouched, room);
        describe(s, "_GETIMAGE(%d, %d, %d, %d, block of %zu bytes)", x1, y1, x2, y2, room);
        _GETIMAGE(x1, y1, x2, y2, destination, room);
        if (s.plain) {
            fuzz::check_capture(expected_picture(s), x1, y1, x2, y2, destination, kUntouched, room,
                                s.call);
        }
        std::free(destination);
    }
    check(s);
}

// A buffer offset: a coordinate, or one near the end of the picture or of the buffer.
int buffer_offset(Reader& in) {
    switch (in.byte() % 3) {
        case 0:
            return in.coordinate();
        case 1:
            return Vesa.bufsize - 1024 + in.u16() % 2048;
        default:
            return kBufferSize - 1024 + in.u16() % 2048;
    }
}

void call_getpart(Reader& in, Session& s) {
    const int first = buffer_offset(in);
    // A run within what callers keep to, or an empty one.
    const std::int64_t length = static_cast<std::int64_t>(in.u32() % (kLongestRun + 2)) - 1;
    const std::int64_t last = std::int64_t{first} + length - 1;
    if (last > INT32_MAX || last < INT32_MIN) return;
    describe(s, "GETPART(%d, %lld)", first, static_cast<long long>(last));
    const std::size_t room = length > 0 ? static_cast<std::size_t>(length) : 1;
    auto* destination = static_cast<std::uint8_t*>(std::malloc(room));
    std::memset(destination, kUntouched, room);
    GETPART(first, static_cast<int>(last), destination);
    // Run byte i is buffer byte first + i; the bytes of the run outside the buffer stay.
    const std::int64_t inside_first = std::clamp<std::int64_t>(-std::int64_t{first}, 0, length);
    const std::int64_t inside_end =
        std::clamp<std::int64_t>(kBufferSize - std::int64_t{first}, inside_first, length);
    const auto report = [&](std::int64_t i, std::uint8_t want) {
        finding("%s: run byte %lld is %d, not %d", s.call, static_cast<long long>(i),
                destination[i], want);
    };
    for (std::int64_t i = 0; i < inside_first; ++i)
        if (destination[i] != kUntouched) report(i, kUntouched);
    if (inside_first < inside_end) {
        const std::uint8_t* source = Vesa.buffert + (first + inside_first);
        if (std::memcmp(destination + inside_first, source,
                        static_cast<std::size_t>(inside_end - inside_first)) != 0) {
            for (std::int64_t i = inside_first; i < inside_end; ++i)
                if (destination[i] != source[i - inside_first]) report(i, source[i - inside_first]);
        }
    }
    for (std::int64_t i = inside_end; i < length; ++i)
        if (destination[i] != kUntouched) report(i, kUntouched);
    std::free(destination);
    check(s);
}

// ----- zones -----

void expect_zones(Session& s) {
    std::memset(s.expected.zones, 0, sizeof s.expected.zones);
    std::copy(s.zones.begin(), s.zones.end(), s.expected.zones);
    // Entries past the last zone in use keep what they held: the table is copied over.
    std::copy(zone + s.zones.size(), zone + kZoneCount, s.expected.zones + s.zones.size());
    s.expected.zoneco = static_cast<std::int16_t>(static_cast<int>(s.zones.size()) - 1);
}

void call_addzone(Reader& in, Session& s) {
    const zonetype z{
        static_cast<std::int16_t>(in.coordinate()), static_cast<std::int16_t>(in.coordinate()),
        static_cast<std::int16_t>(in.coordinate()), static_cast<std::int16_t>(in.coordinate()),
        static_cast<std::int16_t>(in.u16())};
    describe(s, "addzone(%d, %d, %d, %d, %d) with %zu zones", z.x1, z.y1, z.x2, z.y2, z.ret,
             s.zones.size());
    const std::int16_t index = addzone(z.x1, z.y1, z.x2, z.y2, z.ret);
    int want = -1;
    if (s.zones.size() < static_cast<std::size_t>(kZoneCount)) {
        want = static_cast<int>(s.zones.size());
        s.zones.push_back(z);
    }
    if (index != want) finding("%s returned %d, not %d", s.call, index, want);
    expect_zones(s);
    check(s);
}

void call_getzone(Reader& in, Session& s) {
    const auto x = static_cast<std::int16_t>(in.coordinate());
    const auto y = static_cast<std::int16_t>(in.coordinate());
    describe(s, "getzone(%d, %d)", x, y);
    const std::int16_t got = getzone(x, y);
    std::int16_t want = 0;
    for (const zonetype& z : s.zones) {
        if (z.x1 <= x && x <= z.x2 && z.y1 <= y && y <= z.y2) {
            want = z.ret;
            break;
        }
    }
    if (got != want) finding("%s returned %d, not %d", s.call, got, want);
    check(s);
}

void call_removezone(Reader& in, Session& s) {
    const auto nr =
        static_cast<std::int16_t>(in.byte() % 2 == 0 ? in.byte() % 104 - 2 : in.coordinate());
    describe(s, "removezone(%d) with %zu zones", nr, s.zones.size());
    removezone(nr);
    if (nr >= 0 && static_cast<std::size_t>(nr) < s.zones.size()) {
        s.zones[nr] = s.zones.back();
        s.zones.pop_back();
    }
    expect_zones(s);
    check(s);
}

// ----- presentation, allocation failures -----

void call_update(Reader&, Session& s) {
    describe(s, "updateX()");
    updateX();
    if (s.plain) {
        // The picture reaches video memory from its start; the rest of the last window
        // stays as it was.
        std::memcpy(fuzz::expected_video(&s.expected), Vesa.buffert,
                    static_cast<std::size_t>(Vesa.bufsize));
    } else {
        fuzz::accept_video(&s.expected);
        fuzz::accept_error(&s.expected, s.call, {kUpdateError});
    }
    fuzz::check_whole_state(s.expected, s.call);
}

void call_fail_allocation(Reader& in, Session&) {
    fuzz::fail_allocation(1 + in.byte() % 3);
}

// The low-level module's limits set by hand, as a caller of setmax may: any values, rows
// past the buffer too, which no routine may then write or read past; the pixels of later
// calls are not foreseen.
void call_setmax(Reader& in, Session& s) {
    const int largest_column = in.coordinate(), largest_row = in.coordinate();
    describe(s, "setmax(%d, %d)", largest_column, largest_row);
    setmax(largest_column, largest_row);
    s.plain = false;
    fuzz::expect_any_pixels(&s.expected);
    s.expected.clipx = static_cast<std::int16_t>(largest_column);
    s.expected.clipy = static_cast<std::int16_t>(largest_row);
    s.expected.scanline = static_cast<std::uint32_t>(largest_column) + 1;
    check(s);
}

using Call = void (*)(Reader&, Session&);
constexpr Call kCalls[] = {call_putpixel,
                           call_pixel_writer,
                           call_getpixel,
                           call_memb,
                           call_cls,
                           call_line,
                           call_rectangle,
                           call_bar,
                           call_horline,
                           call_ellipse,
                           call_circle,
                           call_fill,
                           call_fill_step,
                           call_printchar,
                           call_textxy,
                           call_prepare_slot,
                           call_own_block_in_slot,
                           call_putimage,
                           call_low_putimage,
                           call_getimage,
                           call_getpart,
                           call_addzone,
                           call_getzone,
                           call_removezone,
                           call_update,
                           call_fail_allocation,
                           call_setmax};
constexpr int kCallCount = sizeof kCalls / sizeof kCalls[0];

// A font whose glyphs differ from code to code, with the spare bytes set too (they must
// never be drawn); textloaded as the input says.
void load_pattern_font(std::uint8_t choice) {
    for (int i = 0; i < kFontBytes; ++i)
        t_buffert[i] = static_cast<std::uint8_t>(i * 29 + (i >> 3) + choice);
    textloaded = choice % 4 == 0 ? 0 : 1;
}

// A picture that is not blank, so that a wrong copy or a missed pixel shows: a pattern
// made once, taken from an offset the input chooses.
void paint_start_picture(std::uint8_t offset) {
    static const std::vector<std::uint8_t> pattern = [] {
        std::vector<std::uint8_t> bytes(kBufferSize + 256);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>((i / 7) * 11 + (i >> 11) + i % 5);
        return bytes;
    }();
    std::memcpy(Vesa.buffert, pattern.data() + offset, kBufferSize);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in(data, size);
    // Kept from input to input, so that its pictures are not allocated anew each time.
    static Session s;
    s.zones.clear();
    s.own_blocks.clear();
    s.plain = fuzz::start_display(in.byte());
    load_pattern_font(in.byte());
    paint_start_picture(in.byte());
    fuzz::expect_current_state(&s.expected);
    if (!s.plain) fuzz::expect_any_pixels(&s.expected);
    while (!in.empty()) kCalls[in.byte() % kCallCount](in, s);
    describe(s, "one of the calls");
    fuzz::check_whole_state(s.expected, s.call);
    // The harness's own blocks leave their slots before they are released.
    for (int n = 0; n < kObjectSlots; ++n) {
        if (std::find(s.own_blocks.begin(), s.own_blocks.end(), obj[n]) != s.own_blocks.end())
            obj[n] = nullptr;
    }
    for (std::uint8_t* block : s.own_blocks) std::free(block);
    fuzz::release_images();
    return 0;
}
