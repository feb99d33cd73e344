// tarvelix-title-picture FONT OUT: draws the title picture with the library's routines
// and saves it as the image file OUT (the game's "creator").
#include <iostream>
#include <string>
#include <vector>

#include "assets/title_picture.h"
#include "files/outputs.h"
#include "files/shown_text.h"
#include "files/whole_files.h"
#include "version_option.h"

// Checks the arguments, draws the picture into memory and only then writes it out, so a failed
// drawing never reaches the write; a bad argument count or a failed step exits with 2.
int main(int argc, char** argv) {
    files::keep_running_past_file_size_limit();
    if (programs::print_version_if_asked(argc, argv, "tarvelix-title-picture")) return 0;
    constexpr int kFailed = 2;
    // The count includes the program name, so FONT and OUT make 3.
    if (argc != 3) {
        std::cerr << "Usage: tarvelix-title-picture FONT OUT\n"
                     "Draws the title picture with the font file FONT and writes it as the\n"
                     "image file OUT (its colours are those of creator.pal).\n";
        return kFailed;
    }
    std::vector<std::uint8_t> block;
    std::string error = files::output_clash({{"the font", argv[1]}}, {{"the picture", argv[2]}});
    // Short-circuit order matters: a clash stops before drawing, and whichever step fails leaves
    // its message in the shared error string.
    if (!error.empty() || !assets::draw_title_picture(argv[1], &block, &error) ||
        !files::write_file_atomically(argv[2], block, &error)) {
        std::cerr << "tarvelix-title-picture: " << files::shown_text(error) << "\n";
        return kFailed;
    }
    return 0;
}
