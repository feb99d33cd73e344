// Taking and comparing the library state the harnesses expect (see library_state.h).
#include "library_state.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/lowlevel/module_state.h"
#include "draw/fill.h"
#include "fuzz_support.h"
#include "platform/platform.h"
#include "tarvelix/headless.h"
#include "tarvelix/tarvelix.h"

using namespace tarvelix;

namespace fuzz {
namespace {

// Holds a copy of the library's global state and compares it with the real one, ending the process
// through finding() at the first difference. A harness takes the state after a reset or mode set,
// announces before a call which buffer bytes may change, edits the expected copy to match the
// call, and then runs a check, which also clears the announced range. The flags buffer_zero and
// video_zero stand in for large areas of zeros, so their copies are filled only when something
// needs them. While a flag is set the matching bytes in the vectors may be stale and must not be
// read.
constexpr std::size_t kBufferOffset = offsetof(vesainfo, buffert);
constexpr std::size_t kErrorOffset = offsetof(vesainfo, errormsg);
constexpr std::size_t kErrorBytes = sizeof(Vesa.errormsg);

// Whether every check compares the whole picture (see library_state.h).
bool every_call_compares_all() {
    // Read once per process, and only presence counts: an empty value or "0" switches it on as
    // well.
    static const bool all = std::getenv("TARVELIX_FUZZ_EVERY_CALL") != nullptr;
    return all;
}

// The record's bytes with errormsg's bytes zeroed: the text is compared on its own. The
// buffer's bytes too unless with_buffer is false.
void take_vesa_bytes(std::vector<std::uint8_t>* bytes, bool with_buffer) {
    bytes->resize(sizeof Vesa);
    const auto* record = reinterpret_cast<const std::uint8_t*>(&Vesa);
    if (with_buffer) {
        std::memcpy(bytes->data(), record, sizeof Vesa);
    } else {
        // The buffer's part of the vector keeps whatever an earlier input left there. buffer_zero
        // keeps the checks away from it until expected_buffer clears it.
        std::memcpy(bytes->data(), record, kBufferOffset);
        std::memcpy(bytes->data() + kBufferOffset + kBufferSize,
                    record + kBufferOffset + kBufferSize,
                    sizeof Vesa - kBufferOffset - kBufferSize);
    }
    // These bytes are a pointer, and equal texts can sit at different addresses, so comparing them
    // would report changes that are none.
    std::memset(bytes->data() + kErrorOffset, 0, kErrorBytes);
}

bool same_text(const char* a, const char* b) {
    // strcmp must not be given null. Two nulls are equal, while null and an empty text differ.
    if (a == nullptr || b == nullptr) return a == b;
    return std::strcmp(a, b) == 0;
}

const char* shown(const char* text) {
    return text == nullptr ? "(null)" : text;
}

// Names the place of byte offset of the record: a field, or a pixel of the buffer.
void report_vesa_difference(std::size_t offset, const char* call, int expected, int found) {
    if (offset >= kBufferOffset && offset < kBufferOffset + kBufferSize) {
        const std::size_t pixel = offset - kBufferOffset;
        // In a picture 320 wide, byte 650 is column 10 of row 2. Before a mode set the width can
        // be 0, and the guard avoids dividing by it.
        const std::size_t row = Vesa.xsize > 0 ? pixel / Vesa.xsize : 0;
        const std::size_t column = Vesa.xsize > 0 ? pixel % Vesa.xsize : pixel;
        // finding() does not return, so the report below is reached only for bytes outside the
        // buffer.
        finding("%s: buffer byte %zu (column %zu, row %zu in a %d x %d picture) is %d, not %d",
                call, pixel, column, row, Vesa.xsize, Vesa.ysize, found, expected);
    }
    finding("%s: byte %zu of Vesa outside the buffer changed from %d to %d", call, offset, expected,
            found);
}

template <typename T>
void check_equal(const T& expected, const T& found, const char* call, const char* what) {
    if (!(expected == found)) finding("%s: %s changed", call, what);
}

void check_bytes(const std::uint8_t* expected, const std::uint8_t* found, std::size_t count,
                 const char* call, const char* what) {
    // The quick comparison settles the usual case. Once it fails a differing byte exists, so the
    // search below needs no bound.
    if (std::memcmp(expected, found, count) == 0) return;
    std::size_t i = 0;
    while (expected[i] == found[i]) ++i;
    finding("%s: byte %zu of %s changed from %d to %d", call, i, what, expected[i], found[i]);
}

void check_zero(const std::uint8_t* found, std::size_t count, const char* call, const char* what) {
    static const std::uint8_t kZeros[1 << 14] = {};
    // One block of 16384 zeros serves any length: 40000 bytes are compared as 16384, 16384 and
    // 7232.
    for (std::size_t done = 0; done < count; done += sizeof kZeros) {
        const std::size_t part = std::min(sizeof kZeros, count - done);
        if (std::memcmp(found + done, kZeros, part) != 0) {
            check_bytes(kZeros, found + done, part, call, what);
        }
    }
}

// Compared field by field, since memcmp would also take in any padding between the fields.
bool same_zone(const zonetype& a, const zonetype& b) {
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2 && a.ret == b.ret;
}

}  // namespace

namespace {

void expect_state(ExpectedState* expected, bool buffer_zero) {
    take_vesa_bytes(&expected->vesa, !buffer_zero);
    expected->buffer_zero = buffer_zero;
    expected->errormsg = Vesa.errormsg;
    expected->drawbuf = drawbuf;
    expected->clipx = clipx;
    expected->clipy = clipy;
    expected->scanline = scanline;
    // Assumed, not looked up, so the state has to be taken right after a reset or mode set, before
    // anything is presented.
    expected->video_zero = true;
    expected->registers.assign(tarvelix::headless::colour_registers(),
                               tarvelix::headless::colour_registers() + platform::kPaletteBytes);
    std::memcpy(expected->font, t_buffert, sizeof t_buffert);
    expected->textloaded = textloaded;
    // Only the block addresses are kept: a slot that points elsewhere is noticed, a change inside
    // an image's block is not.
    std::memcpy(expected->slots, obj, sizeof obj);
    std::memcpy(expected->zones, zone, sizeof zone);
    expected->zoneco = zoneco;
    expected->stack_x = stack_x;
    expected->stack_y = stack_y;
    expected->sco = sco;
    // The same ExpectedState serves many inputs. Left set, this flag would silence the buffer
    // checks of all later ones.
    expected->any_pixels = false;
    expected->changes_first = expected->changes_end = 0;
}

}  // namespace

void expect_current_state(ExpectedState* expected) {
    expect_state(expected, false);
}

void expect_start_state(ExpectedState* expected) {
    expect_state(expected, true);
}

namespace {

// Compares the record's bytes from start to end (offsets into Vesa).
void check_vesa_bytes(const ExpectedState& expected, std::size_t start, std::size_t end,
                      const char* call) {
    if (start >= end) return;
    const auto* record = reinterpret_cast<const std::uint8_t*>(&Vesa);
    if (std::memcmp(expected.vesa.data() + start, record + start, end - start) == 0) return;
    std::size_t i = start;
    while (expected.vesa[i] == record[i]) ++i;
    report_vesa_difference(i, call, expected.vesa[i], record[i]);
}

// The bytes of the buffer that hold the picture: the first Vesa.bufsize.
std::size_t picture_bytes() {
    // A negative size cast to size_t would become huge. Here it means no picture, and the cap
    // below keeps the range inside the buffer.
    if (Vesa.bufsize < 0) return 0;
    return std::min<std::size_t>(static_cast<std::size_t>(Vesa.bufsize), kBufferSize);
}

// Compares the buffer's bytes from start to end (offsets into the buffer).
void check_buffer_range(const ExpectedState& expected, std::size_t start, std::size_t end,
                        const char* call) {
    if (start >= end) return;
    // While buffer_zero holds, vesa has no valid buffer bytes, so the real buffer is compared with
    // zeros instead.
    if (!expected.buffer_zero) {
        check_vesa_bytes(expected, kBufferOffset + start, kBufferOffset + end, call);
        return;
    }
    static const std::uint8_t kZeros[1 << 14] = {};
    for (std::size_t at = start; at < end; at += sizeof kZeros) {
        const std::size_t part = std::min(sizeof kZeros, end - at);
        if (std::memcmp(Vesa.buffert + at, kZeros, part) == 0) continue;
        std::size_t i = at;
        while (Vesa.buffert[i] == 0) ++i;
        report_vesa_difference(kBufferOffset + i, call, 0, Vesa.buffert[i]);
    }
}

// The bytes of the buffer compared by check_state: those the call may change, or the whole
// picture.
void check_buffer(const ExpectedState& expected, const char* call, bool whole_buffer) {
    // Tested before whole_buffer, so unforeseen pixels are left out of the final check as well.
    if (expected.any_pixels) return;
    const std::size_t picture = picture_bytes();
    if (whole_buffer) {
        check_buffer_range(expected, 0, kBufferSize, call);
    } else if (every_call_compares_all()) {
        check_buffer_range(expected, 0, picture, call);
    } else {
        // Both ends are cut to the picture. With 64000 bytes of picture, a range from 64000 to
        // 64320 shrinks to nothing, and so does the 0 to 0 left when no change was announced.
        check_buffer_range(expected, std::min(expected.changes_first, picture),
                           std::min(expected.changes_end, picture), call);
    }
}

void check_everything_but_video(ExpectedState& expected, const char* call, bool whole_buffer) {
    check_vesa_bytes(expected, 0, kBufferOffset, call);
    check_buffer(expected, call, whole_buffer);
    // Cleared only after the buffer check has used it. A next call that announces nothing then has
    // no buffer bytes compared, unless the whole picture is.
    expected.changes_first = expected.changes_end = 0;
    // The record is compared in pieces around the buffer and errormsg, because the copy holds
    // zeros in place of the errormsg pointer.
    check_vesa_bytes(expected, kBufferOffset + kBufferSize, kErrorOffset, call);
    check_vesa_bytes(expected, kErrorOffset + kErrorBytes, sizeof Vesa, call);
    if (!same_text(expected.errormsg, Vesa.errormsg)) {
        finding("%s: errormsg became \"%s\", not \"%s\"", call, shown(Vesa.errormsg),
                shown(expected.errormsg));
    }
    check_equal(expected.drawbuf, drawbuf, call, "drawbuf");
    check_equal(expected.clipx, clipx, call, "clipx");
    check_equal(expected.clipy, clipy, call, "clipy");
    check_equal(expected.scanline, scanline, call, "scanline");
    check_bytes(expected.registers.data(), tarvelix::headless::colour_registers(),
                expected.registers.size(), call, "the colour registers");
    check_bytes(expected.font, t_buffert, sizeof t_buffert, call, "t_buffert");
    check_equal(expected.textloaded, textloaded, call, "textloaded");
    // The slots are walked only after a mismatch, to name the one that changed.
    if (std::memcmp(expected.slots, obj, sizeof obj) != 0) {
        for (int n = 0; n < kObjectSlots; ++n) {
            if (expected.slots[n] != obj[n]) finding("%s: image slot %d changed", call, n);
        }
    }
    check_equal(expected.zoneco, zoneco, call, "zoneco");
    for (int n = 0; n < kZoneCount; ++n) {
        if (!same_zone(expected.zones[n], zone[n])) finding("%s: zone %d changed", call, n);
    }
    // The type is spelled out because the expected pointer is to const, and deduction would fail
    // if the library's own is not. The addresses are compared, not the stacks' contents.
    check_equal<const std::int16_t*>(expected.stack_x, stack_x, call, "stack_x");
    check_equal<const std::int16_t*>(expected.stack_y, stack_y, call, "stack_y");
    check_equal(expected.sco, sco, call, "sco");
}

}  // namespace

// Nothing but taking a new state clears this, so it holds for the rest of the input.
void expect_any_pixels(ExpectedState* expected) {
    expected->any_pixels = true;
}

void expect_changes(ExpectedState* expected, std::size_t first, std::size_t end, const char* call) {
    // An empty range leaves an earlier announcement standing. Any other replaces it, as only one
    // range is held.
    if (first >= end) return;
    if (!expected->any_pixels) {
        char before[300];
        // The call named has not run yet, so a difference found now belongs to one before it.
        std::snprintf(before, sizeof before, "a call before %s", call);
        const std::size_t picture = picture_bytes();
        // This needs the real and expected buffers to agree still, so the announcement has to come
        // before both the real call and any edit of the expected picture.
        check_buffer_range(*expected, std::min(first, picture), std::min(end, picture), before);
    }
    expected->changes_first = first;
    expected->changes_end = end;
}

void expect_row_changes(ExpectedState* expected, std::int64_t top, std::int64_t bottom,
                        const char* call) {
    // Without a width there are no rows: bottom becomes -1, below top, and nothing is announced.
    const std::int64_t rows = Vesa.xsize > 0 ? Vesa.ysize : 0;
    top = std::max<std::int64_t>(top, 0);
    bottom = std::min<std::int64_t>(bottom, rows - 1);
    if (top > bottom) return;
    const auto width = static_cast<std::size_t>(Vesa.xsize);
    // In a picture 320 wide, rows -5 to 2 are cut to 0 to 2 and give offsets 0 up to 960. The
    // 64-bit parameters leave room for sums of coordinates that would overflow an int.
    expect_changes(expected, static_cast<std::size_t>(top) * width,
                   static_cast<std::size_t>(bottom + 1) * width, call);
}

void check_state(ExpectedState& expected, const char* call) {
    check_everything_but_video(expected, call, false);
}

void check_whole_state(ExpectedState& expected, const char* call) {
    check_everything_but_video(expected, call, true);
    // The flag decides, not the vector, which can still hold an earlier input's video memory.
    if (expected.video_zero) {
        check_zero(tarvelix::headless::video_memory(), platform::kVideoMemorySize, call,
                   "video memory");
    } else {
        check_bytes(expected.video.data(), tarvelix::headless::video_memory(),
                    expected.video.size(), call, "video memory");
    }
}

std::uint8_t* expected_buffer(ExpectedState* expected) {
    std::uint8_t* buffer = expected->vesa.data() + kBufferOffset;
    // The first request turns the flag into real zeros in vesa, and from then on the checks
    // compare with those bytes. The pointer returned leads into that vector, so edits through it
    // take effect directly.
    if (expected->buffer_zero) {
        std::memset(buffer, 0, kBufferSize);
        expected->buffer_zero = false;
    }
    return buffer;
}

void accept_buffer(ExpectedState* expected) {
    // With any_pixels set the buffer is not compared, so the copy would be wasted.
    if (!expected->any_pixels) std::memcpy(expected_buffer(expected), Vesa.buffert, kBufferSize);
}

void accept_buffer_byte(ExpectedState* expected, std::size_t offset) {
    // The offset is not checked and must be below kBufferSize.
    expected_buffer(expected)[offset] = Vesa.buffert[offset];
}

void accept_video(ExpectedState* expected) {
    expected->video.resize(platform::kVideoMemorySize);
    std::memcpy(expected->video.data(), tarvelix::headless::video_memory(),
                platform::kVideoMemorySize);
    // Without this the final check would go on comparing with zeros and ignore the copy just made.
    expected->video_zero = false;
}

std::uint8_t* expected_video(ExpectedState* expected) {
    if (expected->video_zero) {
        expected->video.resize(platform::kVideoMemorySize);
        std::memset(expected->video.data(), 0, platform::kVideoMemorySize);
        expected->video_zero = false;
    }
    return expected->video.data();
}

void accept_error(ExpectedState* expected, const char* call,
                  std::initializer_list<const char*> texts) {
    // An unchanged text passes even if it is not among texts, so a call that may set an error need
    // not do so. A null in texts allows the message to be cleared.
    if (same_text(expected->errormsg, Vesa.errormsg)) return;
    for (const char* text : texts) {
        if (same_text(text, Vesa.errormsg)) {
            expected->errormsg = Vesa.errormsg;
            return;
        }
    }
    finding("%s: errormsg became \"%s\"", call, shown(Vesa.errormsg));
}

void accept_slot(ExpectedState* expected, int n) {
    // Numbers outside the table are ignored, so a harness can pass on the slot number it gave the
    // library without checking it.
    if (n >= 0 && n < kObjectSlots) expected->slots[n] = obj[n];
}

}  // namespace fuzz
