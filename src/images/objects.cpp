// The image table, image files and drawing a slot's image clipped at all four edges.
#include "images/objects.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "display/allocation.h"
#include "display/file_errors.h"
#include "display/lowlevel/image_blocks.h"
#include "display/lowlevel/memory_ops.h"
#include "files/file_access.h"
#include "tarvelix/tarvelix.h"

namespace tarvelix {

std::uint8_t* obj[kObjectSlots];

namespace {

constexpr std::size_t kHeaderBytes = 4;

// What the table knows of the block it gave a slot: its address, and how many of its
// bytes hold defined data. A slot pointing elsewhere holds a block of its caller's.
struct slot_record {
    const std::uint8_t* block;
    std::size_t bytes;
};

slot_record records[kObjectSlots];

bool valid_slot(int n) {
    return n >= 0 && n < kObjectSlots;
}

bool block_is_ours(int n) {
    return obj[n] != nullptr && obj[n] == records[n].block;
}

// Releases slot n's block (only one the table allocated: a caller's own block is the
// caller's to release) and empties the slot.
void empty_slot(int n) {
    if (block_is_ours(n)) library_release(obj[n]);
    obj[n] = nullptr;
    records[n] = {nullptr, 0};
}

// Gives slot n a zeroed block with room for pixel_bytes bytes behind the header, after
// releasing the one it held. False, with the slot empty and the error text set, when
// that cannot be done.
bool prepare_slot(std::size_t pixel_bytes, int n) {
    if (!valid_slot(n)) {
        Vesa.errormsg = "GETIMAGE_empty POINTER ERROR";
        return false;
    }
    empty_slot(n);
    const std::size_t bytes = pixel_bytes + kHeaderBytes;
    auto* block = pixel_bytes > SIZE_MAX - kHeaderBytes
                      ? nullptr
                      : static_cast<std::uint8_t*>(library_allocate(bytes));
    if (block == nullptr) {
        Vesa.errormsg = "GETIMAGE_empty POINTER ERROR";
        return false;
    }
    // The header must be zero; the pixels too, so that no old heap contents reach the
    // screen.
    std::memset(block, 0, bytes);
    obj[n] = block;
    records[n] = {block, bytes};
    return true;
}

std::int64_t read_u16(const std::uint8_t* bytes) {
    return bytes[0] | (bytes[1] << 8);
}

// Rows of width ix that block_bytes hold whole behind the header.
std::int64_t rows_held(std::size_t block_bytes, std::int64_t ix) {
    if (block_bytes < kHeaderBytes) return 0;
    if (ix == 0 || block_bytes == SIZE_MAX) return INT64_MAX;
    return static_cast<std::int64_t>((block_bytes - kHeaderBytes) / static_cast<std::size_t>(ix));
}

// The image with its corner left of or above the screen, clipped at all four edges
// against Vesa.xmax and Vesa.ymax, rows Vesa.xsize apart. Worked in 64 bits, so that no
// position overflows.
int put_clipped(std::int64_t x1, std::int64_t y1, const std::uint8_t* block,
                std::size_t block_bytes) {
    // Every block the table gives has its four header bytes, zero unless written.
    const std::int64_t ix = read_u16(block);
    const std::int64_t iy = read_u16(block + 2);
    if (ix + x1 < 1 || iy + y1 < 1) return 2;

    const std::int64_t lnvx = x1 < 0 ? -x1 : 0;
    const std::int64_t lnvy = y1 < 0 ? -y1 : 0;
    const std::int64_t hnvx = std::max<std::int64_t>(ix + x1 - 1 - Vesa.xmax, 0);
    const std::int64_t hnvy = std::max<std::int64_t>(iy + y1 - 1 - Vesa.ymax, 0);
    const std::int64_t width = ix - (lnvx + hnvx);
    // Rows lnvy up to the first row past the bottom edge, of those the block holds whole.
    const std::int64_t end_row = std::min(iy - hnvy, rows_held(block_bytes, ix));
    const std::int64_t rows = end_row - lnvy;
    if (width <= 0 || rows <= 0) return 0;

    const std::uint8_t* imoff = block + kHeaderBytes + ix * lnvy + lnvx;
    std::uint8_t* destoff =
        Vesa.buffert + std::max<std::int64_t>(x1, 0) + std::max<std::int64_t>(y1, 0) * Vesa.xsize;
    for (std::int64_t row = 0; row < rows; ++row) {
        copymem(static_cast<std::uint32_t>(width), imoff + row * ix, destoff + row * Vesa.xsize);
    }
    return 0;
}

// A file that held less than its header claims (or no whole header) loads what it held and
// counts as failed: a file of another kind read as an image claims far more than it holds.
void report_short_image(std::size_t header_bytes, std::size_t bytes, std::size_t claimed) {
    if (header_bytes < kHeaderBytes)
        set_file_error("LOAD_OBJ: the file is shorter than its 4-byte header");
    else if (bytes < claimed)
        set_file_error("LOAD_OBJ: the file holds fewer pixels than its header claims");
}

}  // namespace

void initobj() {
    // The blocks stay allocated: the table is emptied before any image is loaded.
    std::fill(std::begin(obj), std::end(obj), nullptr);
    std::fill(std::begin(records), std::end(records), slot_record{nullptr, 0});
}

// A block of size + 4 bytes, all zero (width 0, height 0), after releasing the one the slot
// held. The slot stays empty when that fails, size is negative or n lies outside 0..999.
void getimage_empty(int size, int n) {
    // A negative size asks for more than any allocation gives.
    prepare_slot(size < 0 ? SIZE_MAX : static_cast<std::size_t>(size), n);
}

// A file that cannot be opened for reading and writing leaves the slot unchanged.
void load_obj(int n, const char* filename) {
    clear_file_error();
    const int handle = files::open_for_update(filename);
    if (handle == files::kNoFile) {
        Vesa.errormsg = "LOAD_OBJ FILEERROR";
        set_file_error("LOAD_OBJ: the file cannot be opened for reading and writing");
        return;
    }
    // Only the bytes the header claims are read: bytes behind them are never drawn, and a
    // file far longer than its image (a sparse one, say) must not take its length in
    // memory. A file shorter than the header is read whole.
    const std::size_t length = files::length(handle);
    std::uint8_t header[kHeaderBytes];
    const std::size_t got = files::read(handle, header, std::min(length, kHeaderBytes));
    const std::size_t claimed =
        got < kHeaderBytes ? kHeaderBytes : kHeaderBytes + read_u16(header) * read_u16(header + 2);
    const std::size_t wanted = got < kHeaderBytes ? got : std::min<std::size_t>(length, claimed);
    if (prepare_slot(wanted, n)) {
        std::memcpy(obj[n], header, got);
        records[n].bytes = got + files::read(handle, obj[n] + got, wanted - got);
        report_short_image(got, records[n].bytes, claimed);
    } else {
        set_file_error(valid_slot(n) ? "LOAD_OBJ: out of memory for the image"
                                     : "LOAD_OBJ: the slot lies outside 0 to 999");
    }
    files::close(handle);
}

// Clipped at all four edges. 0: drawn (or wholly past the right or bottom edge), 1: empty
// slot (or n outside 0..999), 2: wholly left of or above the screen.
int putimage(int x1, int y1, int n) {
    if (!valid_slot(n) || obj[n] == nullptr) return 1;
    if (x1 >= Vesa.xsize && y1 >= Vesa.ysize) return 0;
    if (x1 >= 0 && y1 >= 0) {
        _putimage(x1, y1, obj[n], obj_bytes(n));
        return 0;
    }
    return put_clipped(x1, y1, obj[n], obj_bytes(n));
}

std::size_t obj_bytes(int n) {
    if (!valid_slot(n) || obj[n] == nullptr) return 0;
    return block_is_ours(n) ? records[n].bytes : SIZE_MAX;
}

void release_objects() {
    for (int n = 0; n < kObjectSlots; ++n) empty_slot(n);
}

SlotContents slot_contents(int n) {
    if (!valid_slot(n) || obj[n] == nullptr) return {nullptr, 0, false};
    if (!block_is_ours(n)) return {obj[n], 0, false};
    return {obj[n], records[n].bytes, true};
}

bool restore_slot(int n, const std::uint8_t* bytes, std::size_t count) {
    if (!prepare_slot(std::max(count, kHeaderBytes) - kHeaderBytes, n)) return false;
    std::memcpy(obj[n], bytes, count);
    records[n].bytes = count;
    return true;
}

}  // namespace tarvelix
