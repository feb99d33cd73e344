// PNG reading and writing with libpng (see png_pictures.h).
#include "files/png_pictures.h"

#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include "files/file_access.h"
#include "files/whole_files.h"

namespace tarvelix::png_pictures {
namespace {

constexpr int kPaletteEntries = 256;
constexpr std::size_t kSignatureBytes = 8;
// Deflate turns one compressed byte into at most about 1032; a PNG that claims more
// pixel bytes than its pixel data (its IDAT chunks) allows this way is damaged, and is
// refused before the pixels are allocated.
constexpr std::uint64_t kMostPixelBytesPerFileByte = 1040;
constexpr std::uint64_t kSmallestClaimChecked = 1 << 20;
constexpr std::size_t kChunkHeadBytes = 8;  // length and type
constexpr std::size_t kChunkCrcBytes = 4;
constexpr std::uint32_t kLongestChunk = 0x7FFFFFFF;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// libpng reports errors through this handler, which leaves the read or write by longjmp
// after keeping the message.
void on_png_error(png_structp png, png_const_charp message) {
    auto* text = static_cast<std::string*>(png_get_error_ptr(png));
    if (text != nullptr) *text = message;
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

bool fail(std::string* error, const std::string& path, const std::string& problem) {
    if (error != nullptr) *error = path + ": " + problem;
    return false;
}

// Where the encoder's bytes go: straight into the output file, so that no second copy
// of the picture is held. A failed write ends the encoding with its message.
struct Sink {
    files::PendingFile* file;
    std::string* error;
};

void write_to_file(png_structp png, png_bytep data, png_size_t count) {
    auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
    if (!sink->file->write(data, count, sink->error)) png_longjmp(png, 1);
}

void flush_nothing(png_structp) {}

// What a PNG is made of: width x height rows of bytes_per_pixel bytes each in colour_type,
// with the palette (768 bytes) when there is one.
struct Rows {
    int width;
    int height;
    int colour_type;
    int bytes_per_pixel;
    const std::vector<std::uint8_t>* pixels;
    const std::vector<std::uint8_t>* palette;  // null: none
};

// False with error set (by libpng's message or the file's) on failure.
bool encode(const Rows& rows, Sink* sink, std::string* libpng_message) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, libpng_message, on_png_error,
                                              on_png_warning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, sink, write_to_file, flush_nothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(rows.width),
                 static_cast<png_uint_32>(rows.height), 8, rows.colour_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (rows.palette != nullptr) {
        png_color colours[kPaletteEntries];
        const std::vector<std::uint8_t>& palette = *rows.palette;
        for (int i = 0; i < kPaletteEntries; ++i) {
            colours[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
        }
        png_set_PLTE(png, info, colours, kPaletteEntries);
    }
    png_write_info(png, info);
    const std::size_t row_bytes = static_cast<std::size_t>(rows.width) * rows.bytes_per_pixel;
    for (int y = 0; y < rows.height; ++y) {
        png_write_row(png, rows.pixels->data() + static_cast<std::size_t>(y) * row_bytes);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Writes the rows as a PNG file through a temporary file, so that it appears whole or not at
// all.
bool write_rows(const std::string& path, const Rows& rows, std::string* error) {
    files::PendingFile file;
    if (!file.open(path, error)) return false;
    std::string file_error;
    Sink sink{&file, &file_error};
    std::string message = "cannot encode PNG";
    if (!encode(rows, &sink, &message)) {
        if (!file_error.empty()) {
            *error = file_error;
            return false;
        }
        return fail(error, path, message);
    }
    return file.commit(error);
}

// Whether pixel data of data_bytes can hold the rows of a width x height picture.
bool size_is_plausible(png_uint_32 width, png_uint_32 height, std::uint64_t data_bytes) {
    const std::uint64_t claimed = (std::uint64_t{width} + 1) * height;
    return claimed <= kSmallestClaimChecked || claimed / kMostPixelBytesPerFileByte <= data_bytes;
}

std::uint32_t big_endian32(const png_byte* bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
           std::uint32_t{bytes[2]} << 8 | bytes[3];
}

// The bytes of pixel data (IDAT chunks) that a file of file_bytes holds after its
// signature, where file stands: the chunks are walked by their lengths without reading
// their data, up to IEND, a length no chunk may have or the end of the file (a chunk
// cut short counts with what it holds). Other chunks, text say, count for nothing.
std::uint64_t pixel_data_bytes(std::FILE* file, std::uint64_t file_bytes) {
    std::uint64_t total = 0;
    std::uint64_t at = kSignatureBytes;
    png_byte head[kChunkHeadBytes];
    while (std::fread(head, 1, sizeof head, file) == sizeof head) {
        const std::uint32_t length = big_endian32(head);
        if (length > kLongestChunk || std::memcmp(head + 4, "IEND", 4) == 0) break;
        at += kChunkHeadBytes;
        if (std::memcmp(head + 4, "IDAT", 4) == 0)
            total += std::min<std::uint64_t>(length, file_bytes > at ? file_bytes - at : 0);
        at += std::uint64_t{length} + kChunkCrcBytes;
        if (at >= file_bytes ||
            std::fseek(file, static_cast<long>(length + kChunkCrcBytes), SEEK_CUR) != 0)
            break;
    }
    return total;
}

bool read_stream(std::FILE* file, std::uint64_t data_bytes, Picture* picture,
                 std::string* problem) {
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, problem, on_png_error, on_png_warning);
    if (png == nullptr) return false;
    // Declared before setjmp: a longjmp must not pass over its construction.
    std::vector<png_bytep> rows;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        *problem = "damaged PNG (" + *problem + ")";
        return false;
    }
    png_init_io(png, file);
    png_set_sig_bytes(png, kSignatureBytes);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) {
        *problem = "not a palettised PNG (save it with indexed colours, 256 at most)";
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    if (!size_is_plausible(width, height, data_bytes)) {
        *problem = "claims " + std::to_string(width) + " x " + std::to_string(height) +
                   " pixels, more than its " + std::to_string(data_bytes) +
                   " bytes of pixel data can hold";
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // Pictures of 1, 2 or 4 bits per pixel are read as one index per byte.
    if (png_get_bit_depth(png, info) < 8) png_set_packing(png);
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) png_set_interlace_handling(png);
    png_read_update_info(png, info);
    png_colorp colours = nullptr;
    int colour_count = 0;
    png_get_PLTE(png, info, &colours, &colour_count);
    picture->palette.assign(3 * kPaletteEntries, 0);
    for (int i = 0; i < colour_count && i < kPaletteEntries; ++i) {
        picture->palette[3 * i] = colours[i].red;
        picture->palette[3 * i + 1] = colours[i].green;
        picture->palette[3 * i + 2] = colours[i].blue;
    }
    picture->width = static_cast<int>(width);
    picture->height = static_cast<int>(height);
    picture->pixels.assign(static_cast<std::size_t>(width) * height, 0);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = picture->pixels.data() + std::size_t{y} * width;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

std::vector<std::uint8_t> widen_palette(const std::uint8_t* palette6) {
    std::vector<std::uint8_t> palette(3 * kPaletteEntries);
    for (int i = 0; i < 3 * kPaletteEntries; ++i) palette[i] = widen_component(palette6[i]);
    return palette;
}

bool write_png(const std::string& path, const Picture& picture, std::string* error) {
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() != static_cast<std::size_t>(picture.width) * picture.height ||
        picture.palette.size() != 3 * kPaletteEntries) {
        return fail(error, path, "no picture to write (empty or inconsistent sizes)");
    }
    return write_rows(path,
                      {picture.width, picture.height, PNG_COLOR_TYPE_PALETTE, 1, &picture.pixels,
                       &picture.palette},
                      error);
}

bool write_colour_png(const std::string& path, const ColourPicture& picture, std::string* error) {
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgb.size() != 3 * static_cast<std::size_t>(picture.width) * picture.height) {
        return fail(error, path, "no picture to write (empty or inconsistent sizes)");
    }
    return write_rows(
        path, {picture.width, picture.height, PNG_COLOR_TYPE_RGB, 3, &picture.rgb, nullptr}, error);
}

bool read_png(const std::string& path, Picture* picture, std::string* error) {
    // Opened as an ordinary file only, without waiting on a FIFO.
    const int handle = files::open_for_reading(path.c_str());
    if (handle == files::kNoFile) {
        struct stat info;
        if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
            return fail(error, path, "not an ordinary file");
        return fail(error, path, std::strerror(errno));
    }
    File file(::fdopen(handle, "rb"));
    if (!file) {
        files::close(handle);
        return fail(error, path, std::strerror(errno));
    }
    png_byte signature[kSignatureBytes] = {};
    if (std::fread(signature, 1, kSignatureBytes, file.get()) != kSignatureBytes ||
        png_sig_cmp(signature, 0, kSignatureBytes) != 0) {
        return fail(error, path, "not a PNG file");
    }
    struct stat info;
    if (::fstat(fileno(file.get()), &info) != 0) return fail(error, path, std::strerror(errno));
    const std::uint64_t data_bytes =
        pixel_data_bytes(file.get(), static_cast<std::uint64_t>(info.st_size));
    if (std::fseek(file.get(), kSignatureBytes, SEEK_SET) != 0)
        return fail(error, path, std::strerror(errno));
    std::string problem = "unknown libpng error";
    Picture read;
    if (!read_stream(file.get(), data_bytes, &read, &problem)) return fail(error, path, problem);
    *picture = std::move(read);
    return true;
}

}  // namespace tarvelix::png_pictures
