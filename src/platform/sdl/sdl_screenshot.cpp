// Screenshots of the SDL machine (see sdl_screenshot.h), written with the PNG helper,
// which writes the file whole or not at all.
#include "platform/sdl/sdl_screenshot.h"

#include <sys/stat.h>

#include <cstdio>

#include "files/png_pictures.h"

namespace tarvelix::sdl_machine {
namespace {

// Both save functions take the same path: free_name probes numbers from 0 for an unused path, a
// picture structure is filled, and the PNG helper writes it. An empty string stands for failure at
// each step and is handed on to the caller. Nothing is remembered between calls, so a gap left by
// a deleted screenshot is filled first.
constexpr int kLastScreenshotNumber = 99999;

// lstat does not follow symbolic links, so even a dangling link counts as taken. Any lstat error
// counts as free, so a missing folder yields its first name, not an empty string.
bool name_taken(const std::string& name) {
    struct stat status;
    return lstat(name.c_str(), &status) == 0;
}

// Three digits are a minimum: 7 gives 007, 1234 stays 1234.
std::string screenshot_name(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "tarvelix-%03d.png", number);
    return name;
}

std::string free_name(const std::string& folder, std::string* error) {
    const std::string name = next_screenshot_name(0, folder);
    if (name.empty()) {
        *error = "every screenshot name up to tarvelix-" + std::to_string(kLastScreenshotNumber) +
                 ".png is taken";
    }
    return name;
}

}  // namespace

std::string next_screenshot_name(int first, const std::string& folder) {
    // An empty folder must add no slash, or the name would point into the root directory.
    const std::string prefix = folder.empty() ? std::string() : folder + "/";
    for (int number = first; number <= kLastScreenshotNumber; ++number) {
        const std::string name = prefix + screenshot_name(number);
        if (!name_taken(name)) return name;
    }
    return std::string();
}

std::string save_screenshot(const std::uint8_t* pixels, Size picture, const std::uint8_t* registers,
                            std::string* error, const std::string& folder) {
    const std::string name = free_name(folder, error);
    if (name.empty()) return name;
    png_pictures::Picture shot;
    shot.width = picture.width;
    shot.height = picture.height;
    // The cast widens the product before multiplying; pixels must hold width times height bytes.
    shot.pixels.assign(pixels, pixels + static_cast<std::size_t>(picture.width) * picture.height);
    shot.palette = png_pictures::widen_palette(registers);
    if (!png_pictures::write_png(name, shot, error)) return std::string();
    return name;
}

std::string save_window_screenshot(const std::vector<std::uint8_t>& rgb, Size output,
                                   std::string* error, const std::string& folder) {
    const std::string name = free_name(folder, error);
    if (name.empty()) return name;
    png_pictures::ColourPicture shot;
    shot.width = output.width;
    shot.height = output.height;
    shot.rgb = rgb;
    if (!png_pictures::write_colour_png(name, shot, error)) return std::string();
    return name;
}

}  // namespace tarvelix::sdl_machine
