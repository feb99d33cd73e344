// The library state a harness expects after each call: taken once, changed by the harness
// where a call may change something, and compared with the real state after every call.
// It covers everything a drawing call could overwrite by mistake: the whole Vesa record
// (the fields around the buffer as well as the buffer), the low-level module's geometry,
// video memory and the colour registers, the font, the image table, the zone table and
// the fill's stacks.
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
    std::vector<std::uint8_t> video;  // all of video memory
    std::vector<std::uint8_t> registers;
    std::uint8_t font[tarvelix::kFontBytes];
    std::uint8_t textloaded;
    std::uint8_t* slots[tarvelix::kObjectSlots];
    tarvelix::zonetype zones[tarvelix::kZoneCount];
    std::int16_t zoneco;
    const std::int16_t* stack_x;
    const std::int16_t* stack_y;
    int sco;
    bool any_pixels;  // the buffer may hold anything: the harness does not foresee it
};

// The state as it is now, its pixels foreseen.
void expect_current_state(ExpectedState* expected);

// From now on the buffer's bytes are not compared (every byte of the record around it is).
void expect_any_pixels(ExpectedState* expected);

// Compares the state with what is expected and reports the first difference as a
// finding of call: everything but video memory and the bytes of the buffer past the
// picture (Vesa.bufsize), which only check_whole_state compares, since comparing them
// after every call would cost more than all the calls.
void check_state(const ExpectedState& expected, const char* call);
void check_whole_state(const ExpectedState& expected, const char* call);

// The expected picture: the bytes that stand for Vesa.buffert (kBufferSize of them).
std::uint8_t* expected_buffer(ExpectedState* expected);

// Takes the real buffer as expected, for a call whose pixels the harness cannot foresee.
void accept_buffer(ExpectedState* expected);

// Takes the byte at offset of the real buffer as expected.
void accept_buffer_byte(ExpectedState* expected, std::size_t offset);

// Takes the real video memory as expected (after a presentation).
void accept_video(ExpectedState* expected);

// The error text may have become one of texts; any other change is a finding of call.
// The expected text follows the real one.
void accept_error(ExpectedState* expected, const char* call,
                  std::initializer_list<const char*> texts);

// Slot n may have changed (the slot is taken as it is now).
void accept_slot(ExpectedState* expected, int n);

}  // namespace fuzz
