// The library state a harness expects after each call: taken once, changed by the harness
// where a call may change something, and compared with the real state. It covers
// everything a drawing call could overwrite by mistake: the whole Vesa record (the fields
// around the buffer as well as the buffer), the low-level module's geometry, video memory
// and the colour registers, the font, the image table, the zone table and the fill's
// stacks. After each call everything but the buffer and video memory is compared, and of
// the buffer the bytes that call was allowed to change, both before and after it; the
// whole buffer and video memory are compared once an input is done (and at updateX).
// A byte changed where no call may change it is thus found when a later call's bytes
// cover it, or at the end; with TARVELIX_FUZZ_EVERY_CALL set in the environment every
// call compares the whole picture, which names the call that changed it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "draw/text.h"
#include "draw/zones.h"
#include "tarvelix/tarvelix.h"

namespace fuzz {

struct ExpectedState {
    std::vector<std::uint8_t> vesa;  // the record's bytes, errormsg's own bytes left out
    const char* errormsg;            // compared by its text
    std::uint8_t* drawbuf;
    std::int16_t clipx;
    std::int16_t clipy;
    std::uint32_t scanline;
    std::vector<std::uint8_t> video;  // all of video memory, when video_zero is false
    bool video_zero;                  // video memory is all 0, as every mode set leaves it
    bool buffer_zero;  // the buffer is all 0 (vesa does not hold it yet), as at program start
    std::vector<std::uint8_t> registers;
    std::uint8_t font[tarvelix::kFontBytes];
    std::uint8_t textloaded;
    std::uint8_t* slots[tarvelix::kObjectSlots];
    tarvelix::zonetype zones[tarvelix::kZoneCount];
    std::int16_t zoneco;
    const std::int16_t* stack_x;
    const std::int16_t* stack_y;
    int sco;
    bool any_pixels;            // the buffer may hold anything: the harness does not foresee it
    std::size_t changes_first;  // the buffer bytes the call under way may change:
    std::size_t changes_end;    // offsets changes_first up to changes_end
};

// The state as it is now, its pixels foreseen, just after the machine was reset and a
// mode set (or none): video memory is all 0 then. The vectors keep their room from input
// to input.
void expect_current_state(ExpectedState* expected);
// The same for a buffer still all 0, as reset_library leaves it: the expected picture is
// then made only when a call draws.
void expect_start_state(ExpectedState* expected);

// The next call may change the buffer bytes at offsets first up to end (cut to the
// picture). They are compared now, so that a byte an earlier call changed by mistake
// shows before this call overwrites it; check_state compares them again.
void expect_changes(ExpectedState* expected, std::size_t first, std::size_t end, const char* call);
// The same for the picture's rows top to bottom, both included, as far as they exist.
void expect_row_changes(ExpectedState* expected, std::int64_t top, std::int64_t bottom,
                        const char* call);

// From now on the buffer's bytes are not compared (every byte of the record around it is).
void expect_any_pixels(ExpectedState* expected);

// Compares the state with what is expected and reports the first difference as a
// finding of call: everything but video memory and, of the buffer, only the bytes the
// call was allowed to change (expect_changes), since comparing the whole picture after
// every call would cost more than all the calls. Then no bytes are expected to change.
void check_state(ExpectedState& expected, const char* call);
// Compares everything: the whole buffer, past the picture too, and video memory.
void check_whole_state(ExpectedState& expected, const char* call);

// The expected picture: the bytes that stand for Vesa.buffert (kBufferSize of them).
std::uint8_t* expected_buffer(ExpectedState* expected);

// Takes the real buffer as expected, for a call whose pixels the harness cannot foresee.
void accept_buffer(ExpectedState* expected);

// Takes the byte at offset of the real buffer as expected.
void accept_buffer_byte(ExpectedState* expected, std::size_t offset);

// Takes the real video memory as expected (after a presentation).
void accept_video(ExpectedState* expected);

// The expected video memory (platform::kVideoMemorySize bytes), to be changed.
std::uint8_t* expected_video(ExpectedState* expected);

// The error text may have become one of texts; any other change is a finding of call.
// The expected text follows the real one.
void accept_error(ExpectedState* expected, const char* call,
                  std::initializer_list<const char*> texts);

// Slot n may have changed (the slot is taken as it is now).
void accept_slot(ExpectedState* expected, int n);

}  // namespace fuzz
