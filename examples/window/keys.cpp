// Keys in a window: a square that the arrow keys move; the title names each key pressed and
// when, the first key starts it, and Escape, closing the window or kill end it.
#include <tarvelix/tarvelix.h>

#include <cstdio>

using namespace tarvelix;

namespace {

constexpr std::uint8_t kEscape = 0x01, kUp = 0x48, kDown = 0x50, kLeft = 0x4B, kRight = 0x4D;

}  // namespace

int main() {
    if (init(1) != 0) return 1;  // 640 x 480 in a window titled "Tarvelix 32"
    cls(1);
    updateX();
    const key_press first = wait_key();  // waits; the picture stays on show
    if (first.scan == kEscape) return 0;
    const std::uint64_t start = clock_ms();
    int x = 320, y = 240;
    for (;;) {
        key_press key;
        while (read_key(key)) {  // every key waiting, without waiting for one
            if (key.scan == kEscape) {
                closeinit();
                return 0;
            }
            if (key.scan == kUp) y -= 8;
            if (key.scan == kDown) y += 8;
            if (key.scan == kLeft) x -= 8;
            if (key.scan == kRight) x += 8;
            char title[64];
            std::snprintf(title, sizeof title, "character %d, scan %d at %llu ms", key.character,
                          key.scan, static_cast<unsigned long long>(clock_ms() - start));
            set_title(title);  // shown as "Tarvelix 32 - character ..."
        }
        cls(0);
        bar(x - 8, y - 8, x + 7, y + 7, 14);
        updateX();  // shows the picture, at most 70 a second: this paces the loop
    }
}
