// Every reader of tarvelix-assets, through its commands: PNG pictures (png2img, png2mca),
// image files (img2png), compressed screens (mca2png), font and palette texts
// (font-build, pal-build) and font and palette files (font-dump, pal-dump, pal-check,
// pal2png). The first byte chooses the reader, the rest is the file. PNG files come two
// ways: as they are, with each chunk's checksum set right (so that mutations reach past
// the check), or written with libpng from fuzzed fields (size, colour type, bit depth,
// interlacing, palette, pixels), whose pixels must read back as written. A command must
// fail, writing nothing, exactly when its input is not what it reads; what it writes
// must read back to what it read.
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "assets/asset_commands.h"
#include "assets/font_source.h"
#include "assets/palette_source.h"
#include "assets/picture_files.h"
#include "files/png_pictures.h"
#include "fuzz_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using png_pictures::Picture;

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kChunkFrame = 12;  // length, type and checksum round the data
constexpr std::size_t kPaletteBytes = 768;

// ----- files -----

Bytes read_file(const std::string& path) {
    Bytes bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return bytes;
    char chunk[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(file);
    return bytes;
}

void write_file(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) fuzz::finding("cannot write the scratch file %s", path.c_str());
}

bool exists(const std::string& path) {
    return std::filesystem::exists(path);
}

const std::string& input_path() {
    return fuzz::scratch_path("input");
}
const std::string& output_path() {
    return fuzz::scratch_path("output");
}
const std::string& second_output_path() {
    return fuzz::scratch_path("output2");
}

// Runs tarvelix-assets with the arguments, after removing the outputs of the last run;
// true when it reports success.
bool run(const std::vector<std::string>& arguments) {
    std::filesystem::remove(output_path());
    std::filesystem::remove(second_output_path());
    std::ostringstream out, err;
    const int status = assets::run_asset_command(arguments, out, err);
    if (status == assets::kCommandDone) return true;
    if (status != assets::kCommandFailed || err.str().empty())
        fuzz::finding("%s failed with status %d and no message", arguments[0].c_str(), status);
    if (exists(output_path()) || exists(second_output_path()))
        fuzz::finding("%s failed, yet wrote a file", arguments[0].c_str());
    return false;
}

void expect_outcome(bool succeeded, bool should, const char* command) {
    if (succeeded != should)
        fuzz::finding("%s %s", command, should ? "refused a good input" : "took a bad input");
}

// ----- PNG files -----

std::uint32_t big_endian32(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
           std::uint32_t{bytes[2]} << 8 | bytes[3];
}

std::uint32_t crc32(const std::uint8_t* bytes, std::size_t count) {
    static const auto table = [] {
        std::vector<std::uint32_t> entries(256);
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
        return entries;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < count; ++i) c = table[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// The input as a PNG file: the signature in front, and every whole chunk's checksum set
// to match its type and data.
Bytes png_with_checksums(const std::uint8_t* data, std::size_t size) {
    Bytes file(std::begin(kSignature), std::end(kSignature));
    file.insert(file.end(), data, data + size);
    for (std::size_t at = sizeof kSignature; at + kChunkFrame <= file.size();) {
        const std::uint64_t length = big_endian32(file.data() + at);
        if (at + kChunkFrame + length > file.size()) break;
        const std::size_t end = at + 8 + static_cast<std::size_t>(length);
        const std::uint32_t crc = crc32(file.data() + at + 4, 4 + static_cast<std::size_t>(length));
        for (int i = 0; i < 4; ++i) file[end + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        at = end + 4;
    }
    return file;
}

// The fields a PNG is written from.
struct PngFields {
    int width;
    int height;
    int colour_type;
    int bit_depth;
    bool interlaced;
    int palette_entries;
    Bytes palette;  // 3 bytes an entry
    Bytes rows;     // height rows of the packed row length each
    std::size_t row_bytes;
};

PngFields png_fields(fuzz::Reader& in) {
    static const int kSizes[][2] = {{640, 400}, {640, 480}, {800, 600}, {1024, 768}, {320, 200}};
    static const int kColourTypes[] = {PNG_COLOR_TYPE_PALETTE,  PNG_COLOR_TYPE_PALETTE,
                                       PNG_COLOR_TYPE_PALETTE,  PNG_COLOR_TYPE_GRAY,
                                       PNG_COLOR_TYPE_RGB,      PNG_COLOR_TYPE_GRAY_ALPHA,
                                       PNG_COLOR_TYPE_RGB_ALPHA};
    static const int kDepths[] = {1, 2, 4, 8, 16};
    PngFields f;
    const std::uint8_t size = in.byte();
    if (size < 24) {
        f.width = kSizes[size % 5][0];
        f.height = kSizes[size % 5][1];
    } else {
        f.width = 1 + in.byte() % 70;
        f.height = 1 + in.byte() % 70;
    }
    f.colour_type = kColourTypes[in.byte() % 7];
    f.bit_depth = kDepths[in.byte() % 5];
    f.interlaced = in.byte() % 4 == 0;
    f.palette_entries = 1 + in.byte() % 256;
    f.palette.resize(3 * static_cast<std::size_t>(f.palette_entries));
    for (auto& component : f.palette) component = in.byte();
    const int channels = f.colour_type == PNG_COLOR_TYPE_RGB          ? 3
                         : f.colour_type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                         : f.colour_type == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                                                                      : 1;
    f.row_bytes = (static_cast<std::size_t>(f.width) * channels * f.bit_depth + 7) / 8;
    f.rows.resize(f.row_bytes * f.height);
    // The pixels repeat what is left of the input.
    std::size_t got = 0;
    const std::uint8_t* pattern = in.bytes(in.left(), &got);
    if (got == 0) {
        for (std::size_t i = 0; i < f.rows.size(); ++i)
            f.rows[i] = static_cast<std::uint8_t>(i * 37);
    } else {
        for (std::size_t at = 0; at < f.rows.size(); at += got)
            std::memcpy(f.rows.data() + at, pattern, std::min(got, f.rows.size() - at));
    }
    return f;
}

void keep_bytes(png_structp png, png_bytep data, png_size_t count) {
    auto* bytes = static_cast<Bytes*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + count);
}

void flush_nothing(png_structp) {}
void on_png_error(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void on_png_warning(png_structp, png_const_charp) {}

// The PNG of the fields; false when libpng refuses them (a colour type without that bit
// depth, say).
bool write_png_of(PngFields& f, Bytes* file) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_png_error, on_png_warning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    // Made before setjmp: a longjmp must not pass over a construction.
    std::vector<png_bytep> rows(static_cast<std::size_t>(f.height));
    std::vector<png_color> colours(static_cast<std::size_t>(f.palette_entries));
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = {f.palette[3 * i], f.palette[3 * i + 1], f.palette[3 * i + 2]};
    for (int y = 0; y < f.height; ++y) rows[y] = f.rows.data() + f.row_bytes * y;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, file, keep_bytes, flush_nothing);
    // Any deflate stream will do for the reader; the fastest one saves time for the rest.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, static_cast<png_uint_32>(f.width), static_cast<png_uint_32>(f.height),
                 f.bit_depth, f.colour_type,
                 f.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (f.colour_type == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(png, info, colours.data(), f.palette_entries);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// The palette indices the fields' rows hold, one a pixel (rows packed high bits first).
Bytes indices_of(const PngFields& f) {
    Bytes indices(static_cast<std::size_t>(f.width) * f.height);
    const int mask = (1 << f.bit_depth) - 1;
    std::uint8_t* index = indices.data();
    for (int y = 0; y < f.height; ++y) {
        const std::uint8_t* row = f.rows.data() + f.row_bytes * y;
        for (int x = 0; x < f.width; ++x) {
            const int bit = x * f.bit_depth;
            const int shift = 8 - f.bit_depth - bit % 8;
            *index++ = static_cast<std::uint8_t>(row[bit / 8] >> shift & mask);
        }
    }
    return indices;
}

bool same_picture(const Picture& a, const Picture& b) {
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

// png2img and png2mca of the file at input_path(), checked against what read_png makes of
// it (readable and picture): both fail when it does not read, and their files hold its
// pixels and palette.
void convert_png(bool to_screen, bool readable, const Picture& picture) {
    if (readable &&
        (picture.pixels.size() != static_cast<std::size_t>(picture.width) * picture.height ||
         picture.palette.size() != kPaletteBytes)) {
        fuzz::finding("read_png gave a %d x %d picture of %zu pixels", picture.width,
                      picture.height, picture.pixels.size());
    }
    if (!to_screen) {
        const bool done = run({"png2img", input_path(), output_path(), second_output_path()});
        expect_outcome(done,
                       readable && picture.width <= assets::kLargestImageSide &&
                           picture.height <= assets::kLargestImageSide,
                       "png2img");
        if (!done) return;
        Picture image;
        std::string problem;
        if (!assets::decode_image_file(read_file(output_path()), &image, &problem) ||
            !same_picture(image, picture) ||
            read_file(second_output_path()) != assets::narrow_palette(picture.palette)) {
            fuzz::finding("png2img wrote files that do not hold the PNG's picture");
        }
        return;
    }
    const bool done = run({"png2mca", input_path(), output_path()});
    expect_outcome(done, readable && assets::is_screen_size(picture.width, picture.height),
                   "png2mca");
    if (!done) return;
    Picture screen;
    std::string problem;
    if (!assets::decode_screen_file(read_file(output_path()), &screen, &problem) ||
        !same_picture(screen, picture)) {
        fuzz::finding("png2mca wrote a file that does not hold the PNG's picture (%s)",
                      problem.c_str());
    }
}

void fuzz_raw_png(fuzz::Reader& in, bool to_screen) {
    std::size_t got = 0;
    const std::uint8_t* data = in.bytes(in.left(), &got);
    write_file(input_path(), png_with_checksums(data, got));
    Picture picture;
    std::string error;
    const bool readable = png_pictures::read_png(input_path(), &picture, &error);
    convert_png(to_screen, readable, picture);
}

void fuzz_written_png(fuzz::Reader& in) {
    PngFields fields = png_fields(in);
    Bytes file;
    if (!write_png_of(fields, &file)) return;
    write_file(input_path(), file);
    Picture picture;
    std::string error;
    const bool readable = png_pictures::read_png(input_path(), &picture, &error);
    if (readable != (fields.colour_type == PNG_COLOR_TYPE_PALETTE))
        fuzz::finding("read_png %s a PNG of colour type %d", readable ? "took" : "refused",
                      fields.colour_type);
    if (readable) {
        Bytes palette(kPaletteBytes, 0);
        std::copy(fields.palette.begin(), fields.palette.end(), palette.begin());
        if (picture.width != fields.width || picture.height != fields.height ||
            picture.pixels != indices_of(fields) || picture.palette != palette) {
            fuzz::finding("a %d x %d PNG of %d bits%s reads back otherwise", fields.width,
                          fields.height, fields.bit_depth, fields.interlaced ? ", interlaced" : "");
        }
    }
    convert_png(false, readable, picture);
    if (assets::is_screen_size(fields.width, fields.height)) convert_png(true, readable, picture);
}

// ----- the library's own files -----

// A palette that every reader takes.
const std::string& palette_path() {
    static const std::string& path = []() -> const std::string& {
        const std::string& name = fuzz::scratch_path("palette");
        Bytes palette(kPaletteBytes);
        for (std::size_t i = 0; i < palette.size(); ++i)
            palette[i] = static_cast<std::uint8_t>(i % 64);
        write_file(name, palette);
        return name;
    }();
    return path;
}

Bytes rest_of(fuzz::Reader& in) {
    std::size_t got = 0;
    const std::uint8_t* data = in.bytes(in.left(), &got);
    return Bytes(data, data + got);
}

void fuzz_image_file(fuzz::Reader& in) {
    const Bytes file = rest_of(in);
    write_file(input_path(), file);
    Picture image;
    std::string problem;
    const bool good = assets::decode_image_file(file, &image, &problem);
    const bool done = run({"img2png", input_path(), palette_path(), output_path()});
    expect_outcome(done, good, "img2png");
    Picture back;
    std::string error;
    if (done &&
        (!png_pictures::read_png(output_path(), &back, &error) || !same_picture(back, image)))
        fuzz::finding("img2png wrote a PNG that does not hold the image");
}

void fuzz_screen_file(fuzz::Reader& in) {
    const Bytes file = rest_of(in);
    write_file(input_path(), file);
    Picture screen;
    std::string problem;
    const bool good = assets::decode_screen_file(file, &screen, &problem);
    const bool done = run({"mca2png", input_path(), output_path()});
    expect_outcome(done, good, "mca2png");
    Picture back;
    std::string error;
    if (done && (!png_pictures::read_png(output_path(), &back, &error) ||
                 !same_picture(back, screen) || back.palette != screen.palette)) {
        fuzz::finding("mca2png wrote a PNG that does not hold the screen");
    }
}

// A text built into a file, and that file dumped and built again, must give the same file.
void fuzz_source_text(fuzz::Reader& in, const char* build, const char* dump) {
    write_file(input_path(), rest_of(in));
    if (!run({build, input_path(), second_output_path()})) return;
    const Bytes built = read_file(second_output_path());
    const std::string& built_path = fuzz::scratch_path("built");
    write_file(built_path, built);
    if (!run({dump, built_path, output_path()}))
        fuzz::finding("%s cannot read what %s wrote", dump, build);
    const std::string& text_path = fuzz::scratch_path("dumped");
    write_file(text_path, read_file(output_path()));
    if (!run({build, text_path, output_path()}) || read_file(output_path()) != built)
        fuzz::finding("what %s wrote, dumped and built again, differs", build);
}

// A font or palette file dumped to text and built again must give the file's bytes.
void fuzz_data_file(fuzz::Reader& in) {
    const bool font = in.byte() % 2 == 0;
    const Bytes file = rest_of(in);
    write_file(input_path(), file);
    std::string problem;
    const bool good = font ? file.size() == assets::kFontFileBytes
                           : assets::check_palette_bytes(file.data(), file.size(), &problem);
    if (!font) {
        expect_outcome(run({"pal-check", input_path()}), good, "pal-check");
        expect_outcome(run({"pal2png", input_path(), output_path()}), good, "pal2png");
    }
    const char* dump = font ? "font-dump" : "pal-dump";
    const char* build = font ? "font-build" : "pal-build";
    const bool done = run({dump, input_path(), output_path()});
    expect_outcome(done, good, dump);
    if (!done) return;
    const std::string& text_path = fuzz::scratch_path("dumped");
    write_file(text_path, read_file(output_path()));
    if (!run({build, text_path, output_path()}))
        fuzz::finding("%s cannot read what %s wrote", build, dump);
    const Bytes rebuilt = read_file(output_path());
    const std::size_t used = font ? assets::kFontFileBytes : kPaletteBytes;
    if (rebuilt.size() != used || !std::equal(rebuilt.begin(), rebuilt.end(), file.begin()))
        fuzz::finding("%s then %s does not give the file back", dump, build);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Reader in(data, size);
    switch (in.byte() % 10) {
        case 0:
        case 1:
            fuzz_raw_png(in, false);
            break;
        case 2:
            fuzz_raw_png(in, true);
            break;
        case 3:
        case 4:
            fuzz_written_png(in);
            break;
        case 5:
            fuzz_image_file(in);
            break;
        case 6:
            fuzz_screen_file(in);
            break;
        case 7:
            fuzz_source_text(in, "font-build", "font-dump");
            break;
        case 8:
            fuzz_source_text(in, "pal-build", "pal-dump");
            break;
        default:
            fuzz_data_file(in);
            break;
    }
    return 0;
}
