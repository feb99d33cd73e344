// Capturing and writing screenshots.
#include "runner/shots.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/png_pictures.h"
#include "platform/platform.h"
#include "tarvelix/headless.h"

namespace runner {
namespace {

bool ends_with_png(const std::string& path) {
    static const std::string kSuffix = ".png";
    return path.size() >= kSuffix.size() &&
           path.compare(path.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0;
}

bool write_raw(const Screen& screen, const std::string& path, std::string* error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        *error = path + ": cannot write the shot: " + std::strerror(errno);
        return false;
    }
    const bool written =
        std::fwrite(screen.pixels.data(), 1, screen.pixels.size(), file) == screen.pixels.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        *error = path + ": writing the shot failed";
        return false;
    }
    return true;
}

}  // namespace

void capture_screen(int width, int height, Screen* screen) {
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    screen->width = width;
    screen->height = height;
    const std::uint8_t* memory = headless::video_memory();
    screen->pixels.assign(memory, memory + bytes);
    const std::uint8_t* registers = headless::colour_registers();
    screen->registers.assign(registers, registers + platform::kPaletteBytes);
}

bool write_screen(const Screen& screen, const std::string& path, std::string* error) {
    if (!ends_with_png(path)) return write_raw(screen, path, error);
    png_pictures::Picture picture;
    picture.width = screen.width;
    picture.height = screen.height;
    picture.pixels = screen.pixels;
    picture.palette = png_pictures::widen_palette(screen.registers.data());
    return png_pictures::write_png(path, picture, error);
}

}  // namespace runner
