// Saving the picture and the palette as a run-length-compressed file, and loading one
// back.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "display/allocation.h"
#include "display/file_errors.h"
#include "files/file_access.h"
#include "tarvelix/tarvelix.h"

namespace tarvelix {

namespace {

constexpr std::size_t kSizeBytes = 4;                          // width, height
constexpr std::size_t kHeadBytes = kSizeBytes + kPaletteSize;  // 772: where the runs start
constexpr int kLongestRun = 255;
constexpr std::size_t kWriteBlock = 16384;  // bytes gathered before each write

// Collects the file's bytes and writes them in blocks, so that a run costs no system
// call of its own. The bytes on disk are those of writing each run as it ends.
struct block_writer {
    int handle;
    std::size_t used;
    bool failed;
    std::uint8_t bytes[kWriteBlock];
};

// A failed write is recorded once; the routine carries on, as it always did, and the
// file then holds what the system took.
void flush(block_writer& writer) {
    if (!files::write(writer.handle, writer.bytes, writer.used) && !writer.failed) {
        writer.failed = true;
        set_file_error("SAVE_MCA_LFB: a write failed (the disk full, say)");
    }
    writer.used = 0;
}

void put_byte(block_writer& writer, std::uint8_t value) {
    if (writer.used == kWriteBlock) flush(writer);
    writer.bytes[writer.used++] = value;
}

void put_u16(block_writer& writer, int value) {
    put_byte(writer, static_cast<std::uint8_t>(value & 0xFF));
    put_byte(writer, static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void put_runs(block_writer& writer, const std::uint8_t* pixels, int count) {
    int offset = 0;
    while (offset < count) {
        const std::uint8_t c = pixels[offset];
        const int limit = std::min(count, offset + kLongestRun);
        int end = offset + 1;
        while (end < limit && pixels[end] == c) ++end;
        put_byte(writer, c);
        put_byte(writer, static_cast<std::uint8_t>(end - offset));
        offset = end;
    }
}

int stored_u16(const std::uint8_t* bytes) {
    return bytes[0] + 256 * bytes[1];
}

// Stores the runs of run_bytes bytes into the picture until it is covered; a colour
// without its count is ignored. Returns whether the runs covered the picture.
bool decode_runs(const std::uint8_t* runs, std::size_t run_bytes) {
    const int picture = Vesa.bufsize;
    int offset = 0;
    for (std::size_t i = 0; i + 1 < run_bytes && offset < picture; i += 2) {
        const int count = std::min<int>(runs[i + 1], picture - offset);
        std::memset(Vesa.buffert + offset, runs[i], static_cast<std::size_t>(count));
        offset += count;
    }
    return offset >= picture;
}

// Reads the whole file of file_bytes bytes and, when its size is the current mode's,
// takes its palette and picture.
void load_from(int handle, std::size_t file_bytes) {
    auto* mbuf = static_cast<std::uint8_t*>(library_allocate(file_bytes));
    if (mbuf == nullptr) {
        set_file_error("LOAD_MCA_LFB: out of memory for the file");
        return;
    }
    const std::size_t got = files::read(handle, mbuf, file_bytes);
    if (got < kHeadBytes) {
        set_file_error("LOAD_MCA_LFB: the file could not be read");
    } else if (stored_u16(mbuf) != Vesa.xsize || stored_u16(mbuf + 2) != Vesa.ysize) {
        set_file_error("LOAD_MCA_LFB: the file's picture size is not the mode's");
    } else {
        if (Vesa.setpal == 1) setpal(reinterpret_cast<std::uintptr_t>(mbuf + kSizeBytes));
        if (!decode_runs(mbuf + kHeadBytes, got - kHeadBytes))
            set_file_error("LOAD_MCA_LFB: the runs end before the picture is covered");
    }
    library_release(mbuf);
}

}  // namespace

// The picture of Vesa.buffert and the palette Vesa.rgb, written over an older file without
// shortening it. Nothing is written when it cannot be opened or created.
void save_mca_lfb(const char* filename) {
    clear_file_error();
    const int handle = files::open_or_create(filename);
    if (handle == files::kNoFile) {
        set_file_error("SAVE_MCA_LFB: the file cannot be opened or created");
        return;
    }
    block_writer writer;
    writer.handle = handle;
    writer.used = 0;
    writer.failed = false;
    put_u16(writer, Vesa.xsize);
    put_u16(writer, Vesa.ysize);
    for (const std::uint8_t component : Vesa.rgb) put_byte(writer, component);
    put_runs(writer, Vesa.buffert, Vesa.bufsize);
    flush(writer);
    files::close(handle);
}

// Into Vesa.buffert, and its palette when Vesa.setpal is 1. A file of another picture size,
// or shorter than its 772-byte head, changes nothing; runs that end early leave the rest of
// the picture as it was.
void load_mca_lfb(const char* filename) {
    clear_file_error();
    const int handle = files::open_for_reading(filename);
    if (handle == files::kNoFile) {
        set_file_error("LOAD_MCA_LFB: the file cannot be opened");
        return;
    }
    const std::size_t file_bytes = files::length(handle);
    // A file without its whole head is not read at all.
    if (file_bytes >= kHeadBytes)
        load_from(handle, file_bytes);
    else
        set_file_error("LOAD_MCA_LFB: the file is shorter than its 772-byte head");
    files::close(handle);
}

}  // namespace tarvelix
