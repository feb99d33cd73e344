// Tarvelix: a 256-colour graphics library. It draws into an off-screen picture and presents it
// on a machine that emulates a PC's video card; a program links Tarvelix::core and one machine,
// Tarvelix::headless (memory only) or Tarvelix::sdl (a window). Colours are palette indices 0
// to 255; x grows to the right and y downwards from (0, 0) at the top-left corner.
//
// No routine writes or reads outside the kBufferSize bytes of Vesa.buffert, whatever clip
// limits and row length were set by hand with setmax: the pixels that would lie past the
// buffer are left out, and a capture keeps only the rows that lie wholly inside. The
// limits the mode set-up makes all lie inside the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace tarvelix {

// Sizes. Constants that the routines below are measured by.

constexpr int kBufferSize = 1024 * 768;  // bytes of Vesa.buffert, the largest mode's picture
constexpr int kPaletteSize = 768;        // a palette: 256 entries of red, green, blue, 0 to 63
constexpr int kModeCount = 5;            // display modes, indices 0 to 4
constexpr int kObjectSlots = 1000;       // slots of the image table obj, 0 to 999

// Display. Mode 0 is 640 x 400, 1 is 640 x 480, 2 is 800 x 600, 3 is 1024 x 768 and 4 is
// 320 x 200, all with 256 colours. A routine that fails leaves its text in Vesa.errormsg.

// The display state's record; its one instance is Vesa.
struct vesainfo {
    int xmax;                           // largest column, width - 1 (set by a successful init)
    int ymax;                           // largest row, height - 1 (set by a successful init)
    int xsize;                          // width in pixels
    int ysize;                          // height in rows
    int bufsize;                        // xsize * ysize: the bytes of buffert that hold the picture
    std::uint8_t setpal;                // 1: loading a compressed screen also sets its palette
    std::uint8_t gramode;               // mode index 0 to 4
    std::uint8_t buffert[kBufferSize];  // the off-screen picture, rows without gaps
    std::uint8_t rgb[kPaletteSize];     // the palette as last set
    std::uint8_t loaded_rgb[kPaletteSize];  // a second palette area no routine uses
    const char* errormsg;                   // the library's last error text; null until init
};
// The display state: mode, off-screen picture, palette and last error; all zero until init.
extern vesainfo Vesa;
// Sets display mode 0 to 4; 0 when it is set, 1 when not ("VESA INIT FAILED").
std::uint8_t init(std::uint8_t mode);
// Copies the whole off-screen picture to the screen: what was drawn becomes visible.
void updateX();
// Back to the 80 x 25 text screen, as a program does before it ends.
void closeinit();

// Pixels.

// Sets pixel (x1, y1) to colour c (its low 8 bits); a position off the picture is ignored.
void putpixel(int x1, int y1, int c);
// The colour of pixel (x, y); 0 for a position off the picture.
std::uint8_t getpixel(int x, int y);
// Fills the whole picture with colour col; the result means nothing.
int cls(std::uint8_t col);

// Palette. 256 colours of red, green and blue, 0 to 63 each.

// Sets all 256 colours from the first 768 bytes of a palette file ("LOAD_PAL FILEERROR").
void load_pal(const char* filename);
// Sets all 256 colours from the 768-byte table at address offset, and Vesa.rgb with them.
void setpal(std::uintptr_t offset);
// Sets colour n to red r, green g and blue b, and its entry of Vesa.rgb.
void setcolor(std::uint8_t n, std::uint8_t r, std::uint8_t g, std::uint8_t b);
// Reads all 256 colours as the screen shows them into buffer (768 bytes).
void getpal(std::uint8_t* buffer);
// Colours 0 to 188 become a grey ramp from black to white; 189 to 255 stay as they are.
void graypal_191();

// Lines, rectangles and bars. Corners and ends in any order, both included.

// The line from (x1, y1) to (x2, y2) in colour c.
void line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::uint8_t c);
// The outline of the rectangle with corners (x1, y1) and (x2, y2) in colour c.
void rectangle(int x1, int y1, int x2, int y2, std::uint8_t c);
// Fills the rectangle (x1, y1)-(x2, y2), cut at the right and bottom; none if its top-left is off.
void bar(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::uint8_t colour);
// Fills row y from column xa to column xb in colour, cut at the picture's edges.
void HORLINE(std::int16_t xa, std::int16_t xb, std::int16_t y, std::uint8_t colour);

// Ellipses and circles.

// The outline of the ellipse round (x1, y1) with radii xa across and ya down, in colour col.
void ellipse(int x1, int y1, int xa, int ya, std::uint8_t col);
// The outline of the circle round (x1, y1) with radius r in colour col.
void circle(int x1, int y1, int r, std::uint8_t col);

// Flood fill.

// Paints the 4-connected region round (sx, sy) in colour c (low 8 bits); 1 when out of memory.
std::uint8_t fill(int sx, int sy, int c);
// The fill above for a colour of another integer type; beats std::fill after using namespace std.
template <typename Colour, typename = std::enable_if_t<std::is_integral_v<Colour>>>
std::uint8_t fill(int sx, int sy, Colour c) {
    return fill(sx, sy, static_cast<int>(c));
}

// Text. An 8 x 8 font of the characters 32 to 255 (code page 437).

// 1 once a font has been loaded; before, printchar and textxy draw nothing.
extern std::uint8_t textloaded;
// Loads the font file name for printchar and textxy; 0 when it was read, 1 when not.
std::uint8_t loadtext(const char* name);
// Draws the glyph of asci with its top-left corner at (x, y); its set pixels in color.
void printchar(int x, int y, std::uint8_t asci, std::uint8_t color);
// Draws string from (sx, sy) on, 8 columns a character, in colour color.
void textxy(int sx, int sy, const char* string, std::uint8_t color);

// Images. An image block is a 16-bit width, a 16-bit height (little-endian), then the
// pixels row by row; the image table holds one per slot, and an image file is one block.

// The image table: each slot null or an image block that the slot owns.
extern std::uint8_t* obj[kObjectSlots];
// Empties every slot of the image table without releasing what they held.
void initobj();
// Gives slot n a new empty block with room for size pixel bytes ("GETIMAGE_empty POINTER ERROR").
void getimage_empty(int size, int n);
// Loads the image file filename into slot n ("LOAD_OBJ FILEERROR").
void load_obj(int n, const char* filename);
// Draws slot n's image at (x1, y1), clipped; 0 drawn, 1 empty slot, 2 left of or above the screen.
int putimage(int x1, int y1, int n);

// Screen capture.

// Captures the rectangle (x1, y1)-(x2, y2), cut at the right and bottom, as an image block.
void _GETIMAGE(int x1, int y1, int x2, int y2, std::uint8_t* destination,
               std::size_t destination_bytes = SIZE_MAX);
// _GETIMAGE under a name that is not reserved to the compiler.
inline void GETIMAGE(int x1, int y1, int x2, int y2, std::uint8_t* destination,
                     std::size_t destination_bytes = SIZE_MAX) {
    _GETIMAGE(x1, y1, x2, y2, destination, destination_bytes);
}
// Copies the picture's bytes first to last (row after row from 0) to destination.
void GETPART(int first, int last, std::uint8_t* destination);

// Compressed screens. The picture's size, the palette, then runs of one colour.

// Saves the picture and the palette as a compressed screen file.
void save_mca_lfb(const char* filename);
// Loads a compressed screen file of the mode's size, and its palette when Vesa.setpal is 1.
void load_mca_lfb(const char* filename);

// Keys, clock and window. Keys come from the machine's keyboard buffer as a PC's BIOS keeps
// it (up to 15 waiting); the window machine stores each key by its place on the keyboard.

// A key press as the keyboard buffer holds it.
struct key_press {
    std::uint8_t character;  // code page 437; 0 (or 224) for a key without one, such as F1
    std::uint8_t scan;       // the PC scan code (set 1), which names the key: 1 is Escape
};
// Whether a key press waits in the keyboard buffer; takes none out.
bool key_waiting();
// Takes the oldest key press waiting into key; false, key unchanged, when none waits.
bool read_key(key_press& key);
// Waits for a key press, the picture on show staying, and takes it out.
key_press wait_key();
// Milliseconds on the machine's clock (the headless machine's is virtual), from its start.
std::uint64_t clock_ms();
// Waits ms milliseconds on the machine's clock; at once after the window was closed.
void delay_ms(unsigned ms);
// Shows text after the window's title, "Tarvelix 32 - text"; an empty text shows none.
void set_title(const char* text);

// Failures of the loaders and savers. load_pal, loadtext, load_obj, save_mca_lfb and
// load_mca_lfb each forget the last failure when they start and record theirs when they
// fail, a short or wrong file too; Vesa.errormsg and their results say what they always said.

// Why the last loader or saver failed ("LOAD_OBJ: ..."); null when it succeeded.
const char* file_error();

// Zones. Up to 100 rectangles, each with a value, to find what a point lies on.

// Adds the zone (x1, y1)-(x2, y2) with value ret; its index, or -1 when 100 are in use.
std::int16_t addzone(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                     std::int16_t ret);
// The value of the first zone that holds (x, y), or 0 when none does.
std::int16_t getzone(std::int16_t x, std::int16_t y);
// Removes zone nr; the last zone takes its index.
void removezone(std::int16_t nr);

}  // namespace tarvelix
