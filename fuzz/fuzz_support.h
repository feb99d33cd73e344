// What the fuzz harnesses share: the input as a file the loaders can open, the library's
// state set back to program start for each input, display states chosen by an input
// byte, a reader that takes the input apart, and the way a harness reports a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace fuzz {

// Writes the input to this process's scratch file and returns its name.
const std::string& write_input_file(const std::uint8_t* data, std::size_t size);

// A second scratch file of this process, for what a harness writes itself.
const std::string& scratch_path(const char* name);

// The machine switched on afresh and every piece of library state as at program start:
// Vesa and the low-level module, the image table (its blocks released), the zone table,
// the font, the fill's variables. Allocations go through the harness's hook (below).
void reset_library();

// reset_library(), then init(index).
void start_mode(std::uint8_t index);

// The display states a harness starts from, by one input byte:
//   choice % 8 = 0..4: that mode set, the state every routine is written for;
//   5: one mode set, then another that the machine refuses, so that the sizes describe
//      one mode and the clip limits and row length another;
//   6: one mode set, then init with an index past the mode table;
//   7: no mode set at all (the state at program start).
// The modes of 5 and 6 come from choice / 8. Returns whether the state is the plain one
// of a single mode set (0..4), for which the harnesses know every routine's exact result.
bool start_display(std::uint8_t choice);

// How the harness's allocation hook behaves: an allocation above this many bytes fails
// (a machine with a fixed amount of memory; a capture of the largest picture takes
// 768 KB and each of the fill's two stacks 1.5 MB, so nothing the library draws with
// comes near it, while zeroing larger image blocks would cost more than the rest of an
// input), and fail_allocation(n) makes the n-th allocation from now fail (1: the next).
constexpr std::size_t kLargestAllocation = std::size_t{2} << 20;
void fail_allocation(int n);
// Allocations left up to and including the one made to fail; 0 when none is.
int allocations_before_failure();

// Releases the blocks the image table gave its slots and empties the table, so that an
// input leaves no allocation behind.
void release_images();

// Takes a fuzz input apart from the front. Past the end every value is 0.
class Reader {
  public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return used_ >= size_; }
    std::size_t left() const { return empty() ? 0 : size_ - used_; }

    std::uint8_t byte();
    std::uint16_t u16();
    std::uint32_t u32();
    // A byte count up to most, or what is left when less.
    std::size_t count(std::size_t most);
    // The next count bytes (fewer near the end); the pointer stays valid with the input.
    const std::uint8_t* bytes(std::size_t count, std::size_t* got);

    // A position or size: most often near the pictures of the five modes and their edges,
    // often one of the 16-bit and 32-bit extremes, sometimes any int.
    int coordinate();
    // A radius or length: small ones most often, the extremes too.
    int extent();

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t used_ = 0;
};

// The bytes and a terminating zero in a heap block of exactly that size, so that a read
// past the terminator shows.
std::unique_ptr<char[]> c_string(const std::uint8_t* bytes, std::size_t count);

// Reports a finding on standard error and aborts, so that libFuzzer keeps the input.
[[noreturn]] void finding(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace fuzz
