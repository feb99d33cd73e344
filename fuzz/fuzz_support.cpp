// Scratch files, the library's start state, display states and the input reader for the
// fuzz harnesses.
#include "fuzz_support.h"

#include <unistd.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include "display/allocation.h"
#include "images/objects.h"
#include "support/start_state.h"
#include "tarvelix/headless.h"
#include "tarvelix/tarvelix.h"

using namespace tarvelix;

namespace fuzz {
namespace {

// Gives fuzz harnesses their footing: it puts the library back to a known state, picks a display
// state from one input byte and turns raw input into numbers, blocks and strings. A reset installs
// an allocation hook that counts down a file-wide counter and clears that counter, so a failure
// has to be armed after the reset. Reader moves one offset through bytes it does not own, and its
// wider values are built from byte(), so exhausted input gives zeros, not errors. Files go into a
// directory named by process id, and a finding or a failed write ends the process with abort.
std::filesystem::path scratch_directory_name() {
    return std::filesystem::temp_directory_path() / ("tarvelix-fuzz-" + std::to_string(::getpid()));
}

// Runs as an exit handler, where a thrown exception would end in std::terminate, hence the
// overload that takes an error code. abort skips exit handlers, so the directory outlives a
// finding.
void remove_scratch_directory() {
    std::error_code ignored;
    std::filesystem::remove_all(scratch_directory_name(), ignored);
}

// Made on first use and removed when the process exits normally.
const std::filesystem::path& scratch_directory() {
    static const std::filesystem::path directory = [] {
        auto path = scratch_directory_name();
        std::filesystem::create_directories(path);
        std::atexit(remove_scratch_directory);
        return path;
    }();
    return directory;
}

// Allocations left before the one that fails; 0: none is made to fail.
int allocations_until_failure = 0;

void* harness_allocate(std::size_t bytes) {
    // Armed with 2, the first request leaves 1 and goes on, the second reaches 0 and gets null,
    // and later ones pass because 0 switches the countdown off. Requests over the size limit count
    // too, as this test comes first.
    if (allocations_until_failure > 0 && --allocations_until_failure == 0) return nullptr;
    if (bytes > kLargestAllocation) return nullptr;
    return std::malloc(bytes);
}

// The coordinates the harnesses favour: the edges of every mode's picture and the
// extremes of 16 and 32 bits, where clipping and narrowing go wrong.
constexpr int kSpecialCoordinates[] = {INT_MIN,
                                       INT_MIN + 1,
                                       -65537,
                                       -65536,
                                       SHRT_MIN - 1,
                                       SHRT_MIN,
                                       SHRT_MIN + 1,
                                       -1025,
                                       -1024,
                                       -8,
                                       -7,
                                       -2,
                                       -1,
                                       0,
                                       1,
                                       2,
                                       3,
                                       4,
                                       5,
                                       7,
                                       8,
                                       9,
                                       155,
                                       199,
                                       200,
                                       319,
                                       320,
                                       399,
                                       400,
                                       479,
                                       480,
                                       599,
                                       600,
                                       639,
                                       640,
                                       767,
                                       768,
                                       799,
                                       800,
                                       1023,
                                       1024,
                                       1025,
                                       SHRT_MAX - 1,
                                       SHRT_MAX,
                                       SHRT_MAX + 1,
                                       65535,
                                       65536,
                                       65537,
                                       INT_MAX - 1,
                                       INT_MAX};
// Readers pick an entry by a byte modulo this count, so adding or moving entries changes what
// saved inputs mean.
constexpr int kSpecialCount = sizeof kSpecialCoordinates / sizeof kSpecialCoordinates[0];

// Near the pictures: -64 to 1087.
constexpr int kNearLow = -64;
constexpr int kNearSpan = 1152;

}  // namespace

const std::string& write_input_file(const std::uint8_t* data, std::size_t size) {
    static const std::string name = scratch_path("input");
    // Opening with "wb" truncates, so a short input keeps no tail of a longer one before it.
    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (file == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
    return name;
}

const std::string& scratch_path(const char* name) {
    static std::map<std::string, std::string> paths;
    // A new name gets an empty string, which marks a path still to be built. Map nodes do not
    // move, so references handed out earlier stay valid as names are added.
    auto& path = paths[name];
    if (path.empty()) path = (scratch_directory() / name).string();
    return path;
}

void reset_library() {
    tarvelix::headless::reset();
    allocation_hook = harness_allocate;
    // A failure armed for the last input but never reached must not strike this one.
    allocations_until_failure = 0;
    release_images();
    // This zeroes the picture buffer as well, which expect_start_state relies on.
    std::memset(&Vesa, 0, sizeof Vesa);
    reset_low_level_state();
    reset_drawing_state();
}

void start_mode(std::uint8_t index) {
    reset_library();
    init(index);
}

bool start_display(std::uint8_t choice) {
    reset_library();
    // The low three bits choose the kind, the rest (0 to 31) the modes. With five modes, 61 gives
    // kind 5 and modes 7: first mode 7 % 5 = 2, then refused mode 7 / 5 = 1.
    const int kind = choice % 8;
    const int modes = choice / 8;
    if (kind < kModeCount) return init(static_cast<std::uint8_t>(kind)) == 0;
    if (kind == 5) {
        init(static_cast<std::uint8_t>(modes % kModeCount));
        tarvelix::headless::refuse_mode_set(true);
        init(static_cast<std::uint8_t>(modes / kModeCount % kModeCount));
        // The refusal is lifted at once, so that mode sets later in the same input can succeed.
        tarvelix::headless::refuse_mode_set(false);
    } else if (kind == 6) {
        init(static_cast<std::uint8_t>(modes % kModeCount));
        // Adding the mode count keeps the index past the table for every value of modes.
        init(static_cast<std::uint8_t>(kModeCount + modes));
    }
    return false;
}

void fail_allocation(int n) {
    allocations_until_failure = n;
}

int allocations_before_failure() {
    return allocations_until_failure;
}

void release_images() {
    for (int n = 0; n < kObjectSlots; ++n) {
        // A block the table did not give (obj_bytes says so) is its caller's to release.
        if (obj[n] != nullptr && obj_bytes(n) != SIZE_MAX) library_release(obj[n]);
    }
    // Emptying comes last, since the loop still needs the pointers in the table to release their
    // blocks.
    initobj();
}

std::uint8_t Reader::byte() {
    return empty() ? 0 : data_[used_++];
}

std::uint16_t Reader::u16() {
    // The low byte is read in its own statement because the operands of | have no fixed order of
    // evaluation. Bytes 0x34, 0x12 give 0x1234.
    const std::uint16_t low = byte();
    return static_cast<std::uint16_t>(low | byte() << 8);
}

std::uint32_t Reader::u32() {
    const std::uint32_t low = u16();
    // Widened before the shift, as a 16-bit value would be promoted to int and could overflow it.
    return low | std::uint32_t{u16()} << 16;
}

std::size_t Reader::count(std::size_t most) {
    // The two bytes read here are gone before left() is asked, so the result fits what really
    // remains. With most 10, a value of 25 gives 25 % 11 = 3.
    const std::size_t wanted = u16() % (most + 1);
    return wanted < left() ? wanted : left();
}

const std::uint8_t* Reader::bytes(std::size_t count, std::size_t* got) {
    *got = count < left() ? count : left();
    const std::uint8_t* start = data_ + (empty() ? size_ : used_);
    used_ += *got;
    return start;
}

int Reader::coordinate() {
    const std::uint8_t kind = byte();
    switch (kind % 4) {
        case 0:
            // A value of 1200 gives 1200 % 1152 - 64 = -16. Exhausted input lands here too and
            // gives -64.
            return kNearLow + u16() % kNearSpan;
        case 1:
            return kSpecialCoordinates[byte() % kSpecialCount];
        case 2:
            return static_cast<std::int16_t>(u16());
        default:
            return static_cast<int>(u32());
    }
}

int Reader::extent() {
    const std::uint8_t kind = byte();
    switch (kind % 4) {
        case 0:
            // Gives 0 to 15, and 0 for exhausted input. Negative extents come only from the last
            // two cases.
            return byte() % 16;
        case 1:
            return u16() % 1100;
        case 2:
            return kSpecialCoordinates[byte() % kSpecialCount];
        default:
            return static_cast<int>(u32());
    }
}

std::unique_ptr<char[]> c_string(const std::uint8_t* bytes, std::size_t count) {
    std::unique_ptr<char[]> string(new char[count + 1]);
    // An empty input may come with a null pointer, which memcpy must not be given. Zero bytes
    // inside the input are kept, so the string can end before count.
    if (count > 0) std::memcpy(string.get(), bytes, count);
    string[count] = '\0';
    return string;
}

void finding(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::fputs("fuzz finding: ", stderr);
    std::vfprintf(stderr, format, arguments);
    std::fputc('\n', stderr);
    va_end(arguments);
    std::abort();
}

}  // namespace fuzz
