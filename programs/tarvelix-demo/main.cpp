// tarvelix-demo OUT.png: draws the gallery of the library's facilities on the headless
// machine and writes it as a PNG. Run it from the data directory: it reads the font,
// creator.pal and the image file creator from there.
#include <cstdlib>
#include <iostream>
#include <string>

#include "assets/gallery.h"
#include "version_option.h"

int main(int argc, char** argv) {
    if (programs::print_version_if_asked(argc, argv, "tarvelix-demo")) return 0;
    constexpr int kFailed = 2;
    if (argc != 2) {
        std::cerr << "Usage: tarvelix-demo OUT.png\n"
                     "Draws a 640 x 480 gallery of the library's facilities into OUT.png.\n"
                     "Run it from the data directory (fontcmca.dat, creator.pal, creator).\n";
        return kFailed;
    }
    const char* temporary = std::getenv("TMPDIR");
    png_pictures::Picture picture;
    std::string error;
    if (!assets::draw_gallery(temporary != nullptr ? temporary : "/tmp", &picture, &error) ||
        !png_pictures::write_png(argv[1], picture, &error)) {
        std::cerr << "tarvelix-demo: " << error << "\n";
        return kFailed;
    }
    return 0;
}
