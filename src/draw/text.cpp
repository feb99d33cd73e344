// The bitmap font and text drawing (see text.h).
#include "draw/text.h"

#include <climits>

#include "display/file_errors.h"
#include "files/file_access.h"
#include "tarvelix/tarvelix.h"

namespace tarvelix {

std::uint8_t t_buffert[kFontBytes];
std::uint8_t textloaded;

namespace {

constexpr int kFirstCode = 32;     // codes below this have no glyph
constexpr int kRecordBytes = 9;    // a byte not drawn, then the eight rows
constexpr int kGlyphSize = 8;      // rows of a glyph, and columns of a row
constexpr int kCharacterStep = 8;  // columns from one character to the next

// A column or row past the int range lies off every picture; the pixel is left out
// instead of being wrapped round.
bool fits_int(long long v) {
    return v >= INT_MIN && v <= INT_MAX;
}

}  // namespace

// Reads up to 2016 bytes of the font file name; 0 when it was opened, 1 when not.
std::uint8_t loadtext(const char* name) {
    clear_file_error();
    const int handle = files::open_for_reading(name);
    if (handle == files::kNoFile) {
        set_file_error("LOADTEXT: the file cannot be opened");
        return 1;
    }
    // A short file fills only the start of the font; the rest keeps what it held.
    if (files::read(handle, t_buffert, kFontBytes) < kFontBytes)
        set_file_error("LOADTEXT: the file holds fewer than the font's 2016 bytes");
    files::close(handle);
    textloaded = 1;
    return 0;
}

// Codes 32 to 255; lower codes draw nothing. The glyph's set bits in color, the rest of
// its cell left as it is.
void printchar(int x, int y, std::uint8_t asci, std::uint8_t color) {
    if (asci < kFirstCode) return;
    const int addr = (asci - kFirstCode) * kRecordBytes + 1;
    for (int y_line = 0; y_line < kGlyphSize; ++y_line) {
        const std::uint8_t row = t_buffert[addr + y_line];
        const long long row_y = static_cast<long long>(y) + y_line;
        // Bit 0 is the leftmost pixel, the reverse of the usual order.
        for (int k = kGlyphSize - 1; k >= 0; --k) {
            if (((row >> k) & 1) == 0) continue;
            const long long column = static_cast<long long>(x) + k;
            if (fits_int(column) && fits_int(row_y))
                putpixel(static_cast<int>(column), static_cast<int>(row_y), color);
        }
    }
}

// Up to the first code below 32, and at most Vesa.xsize / 8 + 1 characters. Nothing before
// a font is loaded.
void textxy(int sx, int sy, const char* string, std::uint8_t color) {
    if (textloaded != 1 || string == nullptr) return;
    int offset = 0;
    for (int co = 0;; ++co) {
        const auto asci = static_cast<std::uint8_t>(string[co]);
        if (asci < kFirstCode) return;
        const long long column = static_cast<long long>(sx) + offset;
        if (fits_int(column)) printchar(static_cast<int>(column), sy, asci, color);
        offset += kCharacterStep;
        // The cut compares the pen's offset from sx, not its column, with the width, so a
        // string is cut after xsize / 8 + 1 characters wherever it starts.
        if (offset > Vesa.xsize) return;
    }
}

}  // namespace tarvelix
