// Capturing and writing screenshots.
#include "runner/shots.h"

#include "files/png_pictures.h"
#include "files/whole_files.h"
#include "platform/platform.h"
#include "tarvelix/headless.h"

namespace runner {
namespace {

// Copies the headless machine's screen into a Screen and writes it to a file later. The two steps
// are apart because the runner captures a frame's picture when it is presented and writes it only
// at the frame's key read, so a Screen owns its pixels and registers. The file name alone picks
// the format, and the match is case-sensitive: "a.PNG" is written raw.
bool ends_with_png(const std::string& path) {
    static const std::string kSuffix = ".png";
    return path.size() >= kSuffix.size() &&
           path.compare(path.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0;
}

// Written as a new file that replaces an older one only once it is complete.
bool write_raw(const Screen& screen, const std::string& path, std::string* error) {
    std::string problem;
    if (!files::write_file_atomically(path, screen.pixels, &problem)) {
        *error = "cannot write the shot: " + problem;
        return false;
    }
    return true;
}

}  // namespace

void capture_screen(int width, int height, Screen* screen) {
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    screen->width = width;
    screen->height = height;
    const std::uint8_t* memory = tarvelix::headless::video_memory();
    screen->pixels.assign(memory, memory + bytes);
    // The colours the picture was shown in: a death turns its worm white after the present.
    const std::uint8_t* registers = platform::saved_shown_registers();
    screen->registers.assign(registers, registers + platform::kPaletteBytes);
}

bool write_screen(const Screen& screen, const std::string& path, std::string* error) {
    // The raw file holds the indices alone, without the picture's size or colours.
    if (!ends_with_png(path)) return write_raw(screen, path, error);
    png_pictures::Picture picture;
    picture.width = screen.width;
    picture.height = screen.height;
    picture.pixels = screen.pixels;
    picture.palette = png_pictures::widen_palette(screen.registers.data());
    return png_pictures::write_png(path, picture, error);
}

}  // namespace runner
