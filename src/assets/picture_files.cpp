// Image files, compressed screens and swatches (see picture_files.h).
#include "assets/picture_files.h"

#include "assets/palette_source.h"

namespace assets {
namespace {

// Converts pictures to and from two file layouts: plain images, a 16-bit width and height followed
// by raw pixels, and compressed screens, which put a 6-bit palette after the size and then colour
// and count pairs. Each decoder checks the header, then that the data covers every pixel, and only
// then fills the picture, so a false result leaves it unchanged. The encoders mirror those layouts
// but do not check the picture they are given. Palettes are widened on the way into a Picture and
// narrowed on the way to a file.
struct ScreenSize {
    int width;
    int height;
};
// The five display modes, in mode index order.
constexpr ScreenSize kScreenSizes[] = {{640, 400}, {640, 480}, {800, 600}, {1024, 768}, {320, 200}};

constexpr int kSwatchColumns = 16;

// Low byte first, whatever the machine's own byte order: 0x80 0x02 is 128 + 2 x 256 = 640.
int read16(const std::uint8_t* bytes) {
    return bytes[0] | bytes[1] << 8;
}

// The inverse of read16: 640 becomes 128, 2. Bits above the sixteenth are lost, so 65536 would be
// stored as 0.
void append16(std::vector<std::uint8_t>* bytes, int value) {
    bytes->push_back(static_cast<std::uint8_t>(value & 0xFF));
    bytes->push_back(static_cast<std::uint8_t>(value >> 8 & 0xFF));
}

std::string size_text(std::uint64_t width, std::uint64_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

}  // namespace

bool decode_image_file(std::vector<std::uint8_t> bytes, png_pictures::Picture* picture,
                       std::string* problem) {
    // Comes before the header is read and before the subtraction further down, which would wrap
    // for a file shorter than 4 bytes.
    if (bytes.size() < kImageHeaderBytes) {
        *problem = "truncated: " + std::to_string(bytes.size()) +
                   " bytes, shorter than the 4-byte width and height";
        return false;
    }
    const int width = read16(bytes.data()), height = read16(bytes.data() + 2);
    if (width == 0 || height == 0) {
        *problem = "an empty image (" + size_text(width, height) + "), which no PNG can hold";
        return false;
    }
    // The cast comes before the product because 65535 x 65535 does not fit in an int.
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    if (bytes.size() - kImageHeaderBytes < pixels) {
        *problem = "truncated: the header says " + size_text(width, height) + " = " +
                   std::to_string(pixels) + " pixels, the file holds " +
                   std::to_string(bytes.size() - kImageHeaderBytes);
        return false;
    }
    // The pixels moved to the front of the same block, which then ends after them.
    bytes.erase(bytes.begin(), bytes.begin() + kImageHeaderBytes);
    // Drops whatever follows the last pixel; a longer file is accepted.
    bytes.resize(pixels);
    picture->width = width;
    picture->height = height;
    picture->pixels = std::move(bytes);
    // This layout carries no palette, so one left from earlier use of the picture must not remain.
    picture->palette.clear();
    return true;
}

std::vector<std::uint8_t> image_file_header(const png_pictures::Picture& picture) {
    std::vector<std::uint8_t> bytes;
    append16(&bytes, picture.width);
    append16(&bytes, picture.height);
    return bytes;
}

std::vector<std::uint8_t> encode_image_file(const png_pictures::Picture& picture) {
    std::vector<std::uint8_t> bytes = image_file_header(picture);
    bytes.insert(bytes.end(), picture.pixels.begin(), picture.pixels.end());
    return bytes;
}

bool is_screen_size(int width, int height) {
    for (const ScreenSize& size : kScreenSizes) {
        if (size.width == width && size.height == height) return true;
    }
    return false;
}

std::string screen_sizes_text() {
    std::string text;
    const int count = static_cast<int>(sizeof kScreenSizes / sizeof kScreenSizes[0]);
    for (int i = 0; i < count; ++i) {
        // Gives "640 x 400, 640 x 480, 800 x 600, 1024 x 768 or 320 x 200".
        if (i > 0) text += i == count - 1 ? " or " : ", ";
        text += size_text(kScreenSizes[i].width, kScreenSizes[i].height);
    }
    return text;
}

bool decode_screen_file(const std::vector<std::uint8_t>& bytes, png_pictures::Picture* picture,
                        std::string* problem) {
    if (bytes.size() < kScreenHeaderBytes) {
        *problem = "truncated: " + std::to_string(bytes.size()) +
                   " bytes, shorter than the 772-byte head of a compressed screen";
        return false;
    }
    const int width = read16(bytes.data()), height = read16(bytes.data() + 2);
    if (!is_screen_size(width, height)) {
        *problem = "not a compressed screen: its size " + size_text(width, height) +
                   " is none of " + screen_sizes_text();
        return false;
    }
    const std::uint8_t* palette6 = bytes.data() + kImageHeaderBytes;
    std::string palette_problem;
    // Must pass before any runs are read. A component above 63 shows that the bytes are not a
    // palette of this layout.
    if (!check_palette_bytes(palette6, kPaletteFileBytes, &palette_problem)) {
        *problem = "not a compressed screen: its palette is damaged (" + palette_problem + ")";
        return false;
    }
    const std::size_t total = static_cast<std::size_t>(width) * height;
    std::vector<std::uint8_t> pixels(total);
    std::size_t covered = 0;
    std::size_t at = kScreenHeaderBytes;
    // A run needs both its bytes, so a lone last byte is ignored, as is anything after the picture
    // is complete. A count of 0 paints nothing, but the position still moves on, so the loop ends.
    while (covered < total && at + 1 < bytes.size()) {
        const std::uint8_t colour = bytes[at], count = bytes[at + 1];
        at += 2;
        // A run that reaches past the last pixel is cut there, as the game's loader does.
        const std::size_t stored = count < total - covered ? count : total - covered;
        std::fill(pixels.begin() + static_cast<std::ptrdiff_t>(covered),
                  pixels.begin() + static_cast<std::ptrdiff_t>(covered + stored), colour);
        covered += stored;
    }
    if (covered < total) {
        *problem = "truncated: its runs cover " + std::to_string(covered) + " of the " +
                   std::to_string(total) + " pixels of " + size_text(width, height);
        return false;
    }
    picture->width = width;
    picture->height = height;
    picture->pixels = std::move(pixels);
    picture->palette = png_pictures::widen_palette(palette6);
    return true;
}

std::vector<std::uint8_t> encode_screen_file(const png_pictures::Picture& picture,
                                             const std::uint8_t* palette6) {
    std::vector<std::uint8_t> bytes;
    append16(&bytes, picture.width);
    append16(&bytes, picture.height);
    bytes.insert(bytes.end(), palette6, palette6 + kPaletteFileBytes);
    const std::vector<std::uint8_t>& pixels = picture.pixels;
    // The position advances in the body, by one for the run's first pixel and one for each repeat.
    // Runs take no notice of row ends and may continue into the next row.
    for (std::size_t offset = 0; offset < pixels.size();) {
        const std::uint8_t colour = pixels[offset];
        int count = 1;
        ++offset;
        // The bounds test must stay first, before the pixel is read. The count is stored in one
        // byte, so a longer stretch is split into several pairs of the same colour.
        while (offset < pixels.size() && pixels[offset] == colour && count < kLongestRun) {
            ++count;
            ++offset;
        }
        bytes.push_back(colour);
        bytes.push_back(static_cast<std::uint8_t>(count));
    }
    return bytes;
}

// The result is 768 bytes whatever the input: missing components stay 0 and extra ones are
// ignored.
std::vector<std::uint8_t> narrow_palette(const std::vector<std::uint8_t>& palette8) {
    std::vector<std::uint8_t> palette6(kPaletteFileBytes, 0);
    for (std::size_t i = 0; i < kPaletteFileBytes && i < palette8.size(); ++i) {
        palette6[i] = png_pictures::narrow_component(palette8[i]);
    }
    return palette6;
}

png_pictures::Picture palette_swatch(const std::uint8_t* palette6) {
    png_pictures::Picture swatch;
    swatch.width = swatch.height = kSwatchColumns * kSwatchCell;
    swatch.pixels.resize(static_cast<std::size_t>(swatch.width) * swatch.height);
    for (int y = 0; y < swatch.height; ++y) {
        for (int x = 0; x < swatch.width; ++x) {
            // Evaluated left to right, with y / kSwatchCell as the row of cells. The fifth cell of
            // the third row is 2 x 16 + 4 = 36, and the last cell is 255, which just fits a byte.
            const int entry = y / kSwatchCell * kSwatchColumns + x / kSwatchCell;
            swatch.pixels[static_cast<std::size_t>(y) * swatch.width + x] =
                static_cast<std::uint8_t>(entry);
        }
    }
    swatch.palette = png_pictures::widen_palette(palette6);
    return swatch;
}

}  // namespace assets
