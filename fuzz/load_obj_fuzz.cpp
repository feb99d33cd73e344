// Image files of any content and length loaded into a slot (as far as the header claims),
// then drawn with putimage at fuzzed positions, and areas of the picture captured with
// _GETIMAGE into a slot prepared with getimage_empty, obj_bytes giving the room, and
// drawn back where they came from.
// Input: the display state (see start_display), a byte whose low bit says whether slot 0
// held an image before (which the load must release), the file's length as two bytes and
// its bytes, then calls: a byte choosing putimage or a capture, and their arguments.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/lowlevel/image_blocks.h"
#include "fuzz_support.h"
#include "images/objects.h"
#include "library_state.h"
#include "picture_model.h"
#include "tarvelix/tarvelix.h"

using namespace tarvelix;

namespace {

constexpr std::size_t kLongestFile = 16384;
constexpr int kLoaded = 0;    // the slot the file goes into
constexpr int kCaptured = 1;  // the slot captures go into

struct Run {
    bool plain;
    fuzz::ExpectedState expected;
    char call[160];
};

// The rows that slot n's image drawn with its top row at y may change (its header's
// height; none for an empty slot or a block shorter than its header).
void may_change_image_rows(Run& run, int y, int n) {
    if (obj[n] == nullptr || obj_bytes(n) < 4) return;
    const int height = obj[n][2] | obj[n][3] << 8;
    fuzz::expect_row_changes(&run.expected, y, std::int64_t{y} + height - 1, run.call);
}

void load_file(fuzz::Reader& in, Run& run) {
    std::size_t length = 0;
    const std::uint8_t* file = in.bytes(in.count(kLongestFile), &length);
    std::snprintf(run.call, sizeof run.call, "load_obj of a %zu-byte file", length);
    load_obj(kLoaded, fuzz::write_input_file(file, length).c_str());
    // The block holds the file unchanged, header included, as far as the header claims
    // (all of a file shorter than the header), and knows that length.
    std::size_t held = length;
    if (length >= 4) {
        const std::size_t claimed =
            4 + std::size_t{static_cast<std::uint16_t>(file[0] | file[1] << 8)} *
                    static_cast<std::uint16_t>(file[2] | file[3] << 8);
        held = std::min(length, claimed);
    }
    if (obj[kLoaded] == nullptr || obj_bytes(kLoaded) != held ||
        (held > 0 && std::memcmp(obj[kLoaded], file, held) != 0)) {
        fuzz::finding("%s: the slot does not hold the file", run.call);
    }
    fuzz::accept_slot(&run.expected, kLoaded);
    fuzz::check_state(run.expected, run.call);
}

void draw_loaded(fuzz::Reader& in, Run& run) {
    const int x1 = in.coordinate(), y1 = in.coordinate();
    std::snprintf(run.call, sizeof run.call, "putimage(%d, %d) of the loaded file", x1, y1);
    may_change_image_rows(run, y1, kLoaded);
    const int result = putimage(x1, y1, kLoaded);
    const int want = fuzz::model_putimage_result(x1, y1, obj[kLoaded]);
    if (result != want) fuzz::finding("%s returned %d, not %d", run.call, result, want);
    if (run.plain && result == 0) {
        fuzz::model_image(fuzz::expected_buffer(&run.expected), x1, y1, obj[kLoaded],
                          obj_bytes(kLoaded));
    }
    fuzz::check_state(run.expected, run.call);
}

// A capture into a prepared slot, which drawn at the area's top-left corner changes
// nothing.
void capture_and_redraw(fuzz::Reader& in, Run& run) {
    const int x1 = in.coordinate(), y1 = in.coordinate(), x2 = in.coordinate(),
              y2 = in.coordinate();
    // Room for the whole rectangle, as a caller prepares it, or fewer bytes.
    const auto side = [](int a, int b) {
        return std::min<std::int64_t>(std::abs(std::int64_t{a} - b) + 1, 1 << 20);
    };
    const std::int64_t whole = std::min<std::int64_t>(side(x1, x2) * side(y1, y2), INT32_MAX);
    const int size = in.byte() % 2 == 0 ? static_cast<int>(whole) : in.u16();
    getimage_empty(size, kCaptured);
    fuzz::accept_slot(&run.expected, kCaptured);
    fuzz::accept_error(&run.expected, "getimage_empty", {"GETIMAGE_empty POINTER ERROR"});
    if (obj[kCaptured] == nullptr) return;

    const std::size_t room = obj_bytes(kCaptured);
    std::snprintf(run.call, sizeof run.call, "_GETIMAGE(%d, %d, %d, %d) into %zu bytes", x1, y1, x2,
                  y2, room);
    _GETIMAGE(x1, y1, x2, y2, obj[kCaptured], room);
    if (run.plain) {
        fuzz::check_capture(fuzz::expected_buffer(&run.expected), x1, y1, x2, y2, obj[kCaptured], 0,
                            room, run.call);
    }
    fuzz::check_state(run.expected, run.call);

    const int left = std::min(x1, x2), top = std::min(y1, y2);
    std::snprintf(run.call, sizeof run.call, "putimage(%d, %d) of _GETIMAGE(%d, %d, %d, %d)", left,
                  top, x1, y1, x2, y2);
    may_change_image_rows(run, top, kCaptured);
    putimage(left, top, kCaptured);
    fuzz::check_state(run.expected, run.call);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Reader in(data, size);
    static Run run;
    run.plain = fuzz::start_display(in.byte());
    if (in.byte() % 2 == 1) getimage_empty(in.u16(), kLoaded);
    fuzz::expect_start_state(&run.expected);
    if (!run.plain) fuzz::expect_any_pixels(&run.expected);
    load_file(in, run);
    while (!in.empty()) {
        if (in.byte() % 2 == 0) {
            draw_loaded(in, run);
        } else {
            capture_and_redraw(in, run);
        }
    }
    fuzz::check_whole_state(run.expected, "one of the calls");
    fuzz::release_images();
    return 0;
}
