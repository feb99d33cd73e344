// A program that uses the library as any outside program would: the public headers only,
// the library and the headless machine, and both namespaces opened, std's and the library's,
// with std::fill in view. It draws with every public routine and checks the result in the
// buffer and in video memory. Exit status 0 when everything is where it belongs.
#include <tarvelix/headless.h>
#include <tarvelix/tarvelix.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

using namespace std;
using namespace tarvelix;

namespace {

// Counts failed checks across the whole run. A failure doesn't stop the program, so one run
// reports every check that fails, and main turns the count into the exit status.
int g_failures = 0;

void expect(bool condition, const char* what) {
    if (condition) return;
    printf("FAILED: %s\n", what);
    ++g_failures;
}

// Reads the buffer directly rather than through getpixel, so the drawing checks don't depend on
// the library's own reader. Rows follow each other: in a 640 wide mode (420, 240) is byte 240 *
// 640 + 420 = 154020. Nothing checks the range, so callers must stay inside the picture.
uint8_t at(int x, int y) {
    return Vesa.buffert[y * Vesa.xsize + x];
}

// A font file whose only set pixel is the leftmost of the first row of 'A'.
void write_font(const char* name) {
    // 224 records cover the codes 32 to 255. The rows of a glyph start at byte 1 of its record, so
    // the first row of 'A' is byte (65 - 32) * 9 + 1 = 298.
    constexpr int kRecordBytes = 9, kFirstCode = 32;
    vector<char> font(224 * kRecordBytes);
    fill(font.begin(), font.end(), 0);
    font[('A' - kFirstCode) * kRecordBytes + 1] = 1;
    // The temporary stream closes at the end of this statement, so the file is complete when
    // loadtext opens it.
    ofstream(name, ios::binary).write(font.data(), static_cast<streamsize>(font.size()));
}

// The drawing of the README, in mode 1: a circle filled from its middle.
void draw_filled_circle() {
    expect(init(1) == 0, "init(1) sets 640 x 480");
    cls(0);
    circle(320, 240, 100, 14);
    // std::fill is also in view and takes three arguments, but it returns void, so choosing it
    // here would not compile.
    expect(fill(320, 240, 9) == 0, "fill(320, 240, 9) is the library's fill");
    // Radius 100 puts the rightmost outline pixel at 320 + 100 = 420: 419 is the last pixel inside
    // and 421 the first outside.
    expect(at(320, 240) == 9 && at(419, 240) == 9, "the circle's inside is filled");
    expect(at(420, 240) == 14 && at(421, 240) == 0, "the fill stops at the circle");
    const int colour = 10;
    // The start pixel now holds 9, so this fill has to replace an earlier fill's colour, not the
    // background.
    fill(320, 240, colour);
    expect(at(320, 240) == 10, "fill with a colour held in an int");
    updateX();
    expect(memcmp(headless::video_memory(), Vesa.buffert, 640 * 480) == 0,
           "updateX shows the circle in video memory");
}

}  // namespace

int main() {
    draw_filled_circle();

    expect(init(0) == 0, "init(0) sets 640 x 400");
    expect(strcmp(Vesa.errormsg, "NO ERRORS") == 0, "no error after init");
    cls(0);

    putpixel(1, 1, 9);
    expect(getpixel(1, 1) == 9, "putpixel and getpixel");
    line(10, 10, 20, 10, 2);
    expect(at(10, 10) == 2 && at(20, 10) == 2 && at(21, 10) == 0, "line");
    rectangle(30, 30, 40, 35, 3);
    expect(at(30, 30) == 3 && at(40, 35) == 3 && at(35, 32) == 0, "rectangle");
    bar(50, 50, 54, 52, 4);
    expect(at(50, 50) == 4 && at(54, 52) == 4 && at(55, 52) == 0, "bar");
    HORLINE(60, 64, 60, 5);
    expect(at(60, 60) == 5 && at(64, 60) == 5 && at(65, 60) == 0, "HORLINE");
    circle(100, 100, 10, 7);
    expect(at(110, 100) == 7 && at(100, 90) == 7 && at(100, 100) == 0, "circle");
    ellipse(200, 100, 20, 10, 8);
    expect(at(220, 100) == 8 && at(200, 110) == 8, "ellipse");
    // The operands of && run from left to right, so the pixels are read after the fill. It works
    // on the circle drawn above, whose outline is at x = 110.
    expect(fill(100, 100, 10) == 0 && at(100, 100) == 10 && at(109, 100) == 10,
           "fill inside the circle");
    expect(at(111, 100) == 0, "fill stops at the circle");

    write_font("library_user.fnt");
    expect(loadtext("library_user.fnt") == 0 && textloaded == 1, "loadtext");
    remove("library_user.fnt");
    textxy(300, 300, "AA", 11);
    // The glyph has one set pixel, so the second 'A' shows at 308, eight pixels on, and 301 stays
    // background.
    expect(at(300, 300) == 11 && at(308, 300) == 11 && at(301, 300) == 0, "textxy");
    printchar(320, 300, 'A', 12);
    expect(at(320, 300) == 12, "printchar");

    expect(addzone(0, 0, 9, 9, 42) == 0 && getzone(5, 5) == 42 && getzone(10, 10) == 0, "zones");
    // The argument is the zone's number, 0 for the first one added, not its value 42.
    removezone(0);
    expect(getzone(5, 5) == 0, "removezone");

    initobj();
    getimage_empty(4 * 3, 1);
    // Copies a 4 by 3 piece of the bar drawn above. A slot starts with a four byte header, width
    // at byte 0 and height at byte 2, and the pixels follow from byte 4.
    _GETIMAGE(50, 50, 53, 52, obj[1]);
    expect(obj[1][0] == 4 && obj[1][2] == 3 && obj[1][4] == 4, "_GETIMAGE into a slot");
    expect(putimage(400, 200, 1) == 0 && at(400, 200) == 4 && at(403, 202) == 4, "putimage");
    uint8_t part[3] = {};
    // Both ends are buffer offsets and both are included: 32050 to 32052 is three bytes, exactly
    // the size of part.
    GETPART(640 * 50 + 50, 640 * 50 + 52, part);
    expect(part[0] == 4 && part[2] == 4, "GETPART");

    setcolor(4, 63, 0, 0);
    // Each entry takes three bytes, so the red of entry 4 is at 4 * 3 = 12.
    expect(Vesa.rgb[12] == 63 && headless::colour_registers()[12] == 63, "setcolor");
    uint8_t registers[kPaletteSize];
    getpal(registers);
    expect(registers[12] == 63, "getpal");
    graypal_191();
    expect(Vesa.rgb[3 * 188 + 1] == 63, "graypal_191");
    registers[12] = 7;
    // These registers were read before graypal_191, so this also brings back the earlier palette,
    // with byte 12 changed to 7.
    setpal(reinterpret_cast<uintptr_t>(registers));
    expect(Vesa.rgb[12] == 7, "setpal");

    save_mca_lfb("library_user.mca");
    // Taken before cls, so the comparison below passes only if loading brings the pixel back.
    const uint8_t saved = at(400, 200);
    cls(0);
    load_mca_lfb("library_user.mca");
    remove("library_user.mca");
    expect(at(400, 200) == saved, "compressed screen saved and loaded back");

    // Six bytes are entries 0 and 1. Byte 12 belongs to entry 4, past the end of the file, and
    // must keep its 7.
    ofstream("library_user.pal", ios::binary).write(reinterpret_cast<const char*>(registers), 6);
    load_pal("library_user.pal");
    remove("library_user.pal");
    expect(Vesa.rgb[0] == registers[0] && Vesa.rgb[5] == registers[5] && Vesa.rgb[12] == 7,
           "load_pal sets the entries a short file holds");

    // The same layout as a slot, low byte first: width 2, height 1, then two pixels of colour 13.
    const uint8_t image[4 + 2] = {2, 0, 1, 0, 13, 13};
    ofstream("library_user.img", ios::binary).write(reinterpret_cast<const char*>(image), 6);
    load_obj(2, "library_user.img");
    remove("library_user.img");
    expect(putimage(500, 300, 2) == 0 && at(500, 300) == 13 && at(501, 300) == 13, "load_obj");

    // Empties the log so that the count below covers a single updateX. The picture is 256000
    // bytes, which needs four windows of 65536.
    headless::clear_log();
    updateX();
    expect(memcmp(headless::video_memory(), Vesa.buffert, 640 * 400) == 0,
           "updateX shows the picture in video memory");
    expect(headless::window_log().size() == 4, "four window positions in 640 x 400");
    closeinit();
    expect(headless::last_mode() == 3, "closeinit returns to text mode");

    printf("%s\n", g_failures == 0 ? "all library facilities work" : "failures");
    return g_failures == 0 ? 0 : 1;
}
