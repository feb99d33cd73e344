// Copies of the picture to video memory through the 64 KB window.
#include "display/lowlevel/present.h"

#include <cstdint>
#include <cstring>

#include "display/lowlevel/module_state.h"
#include "platform/platform.h"

namespace tarvelix {

namespace {

// Selects window positions 0, 1, ... in turn and copies the next bytes of the buffer to
// the start of the window each time: full_windows windows of 64 KB, then last_bytes more.
// The sizes are each mode's constants; the copy leaves the window at the last position.
void banked_copy(std::uint16_t full_windows, std::uint32_t last_bytes) {
    const std::uint8_t* source = drawbuf;
    std::uint16_t position = 0;
    for (; position < full_windows; ++position) {
        platform::vbe_set_window(position);
        std::memcpy(platform::video_window(), source, platform::kWindowSize);
        source += platform::kWindowSize;
    }
    if (last_bytes > 0) {
        platform::vbe_set_window(position);
        std::memcpy(platform::video_window(), source, last_bytes);
    }
    platform::frame_complete();
}

}  // namespace

void update_640400() {
    banked_copy(3, 14848 * 4);
}
void update_640480() {
    banked_copy(4, 11264 * 4);
}
void update_800600() {
    banked_copy(7, 5312 * 4);
}
void update_1024768() {
    banked_copy(12, 0);
}

void update_320200() {
    std::memcpy(platform::video_window(), drawbuf, 16000 * 4);
    platform::frame_complete();
}

}  // namespace tarvelix
