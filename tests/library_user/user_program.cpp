// A program that uses the library as any outside program would: the umbrella header only,
// tarvelix_core and the headless machine. It draws with every routine and checks the result
// in the buffer and in video memory. Exit status 0 when everything is where it belongs.
#include <platform/headless.h>
#include <tarvelix.h>

#include <cstdio>
#include <cstring>

namespace {

int g_failures = 0;

void expect(bool condition, const char* what) {
    if (condition) return;
    std::printf("FAILED: %s\n", what);
    ++g_failures;
}

std::uint8_t at(int x, int y) {
    return Vesa.buffert[y * Vesa.xsize + x];
}

}  // namespace

int main() {
    expect(init(0) == 0, "init(0) sets 640 x 400");
    expect(std::strcmp(Vesa.errormsg, "NO ERRORS") == 0, "no error after init");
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
    MEMB(Vesa.buffert + 70 * 640 + 70, 6);
    expect(at(70, 70) == 6, "MEMB");
    circle(100, 100, 10, 7);
    expect(at(110, 100) == 7 && at(100, 90) == 7 && at(100, 100) == 0, "circle");
    ellipse(200, 100, 20, 10, 8);
    expect(at(220, 100) == 8 && at(200, 110) == 8, "ellipse");
    expect(fill(100, 100, 10) == 0 && at(100, 100) == 10 && at(109, 100) == 10,
           "fill inside the circle");
    expect(at(111, 100) == 0, "fill stops at the circle");

    t_buffert[(65 - 32) * 9 + 1] = 1;  // 'A': one pixel, the leftmost of its first row
    textloaded = 1;
    textxy(300, 300, "AA", 11);
    expect(at(300, 300) == 11 && at(308, 300) == 11 && at(301, 300) == 0, "textxy");

    expect(addzone(0, 0, 9, 9, 42) == 0 && getzone(5, 5) == 42 && getzone(10, 10) == 0, "zones");
    removezone(0);
    expect(getzone(5, 5) == 0, "removezone");

    initobj();
    getimage_empty(4 * 3, 1);
    _GETIMAGE(50, 50, 53, 52, obj[1]);
    expect(obj[1][0] == 4 && obj[1][2] == 3 && obj[1][4] == 4, "_GETIMAGE into a slot");
    expect(putimage(400, 200, 1) == 0 && at(400, 200) == 4 && at(403, 202) == 4, "putimage");
    std::uint8_t part[3] = {};
    GETPART(640 * 50 + 50, 640 * 50 + 52, part);
    expect(part[0] == 4 && part[2] == 4, "GETPART");

    setcolor(4, 63, 0, 0);
    expect(Vesa.rgb[12] == 63 && headless::colour_registers()[12] == 63, "setcolor");
    graypal_191();
    expect(Vesa.rgb[3 * 188 + 1] == 63, "graypal_191");

    save_mca_lfb("library_user.mca");
    const std::uint8_t saved = at(400, 200);
    cls(0);
    load_mca_lfb("library_user.mca");
    std::remove("library_user.mca");
    expect(at(400, 200) == saved, "compressed screen saved and loaded back");

    updateX();
    expect(std::memcmp(headless::video_memory(), Vesa.buffert, 640 * 400) == 0,
           "updateX shows the picture in video memory");
    expect(headless::window_log().size() == 4, "four window positions in 640 x 400");
    closeinit();
    expect(headless::last_mode() == 3, "closeinit returns to text mode");

    std::printf("%s\n", g_failures == 0 ? "all library facilities work" : "failures");
    return g_failures == 0 ? 0 : 1;
}
