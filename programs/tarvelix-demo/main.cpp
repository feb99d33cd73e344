// tarvelix-demo OUT.png: draws the gallery of the library's facilities on the headless
// machine and writes it as a PNG. It reads the font, creator.pal and the image file creator
// from the current folder, or from the installed data files when the current folder lacks
// them, as tarvelix finds them.
#include <cstdlib>
#include <iostream>
#include <string>

#include "assets/gallery.h"
#include "files/outputs.h"
#include "files/shown_text.h"
#include "frontend/installed_data.h"
#include "version_option.h"

namespace {

constexpr int kFailed = 2;

const char* const kUsage =
    "Usage: tarvelix-demo [--] OUT.png\n"
    "Draws a 640 x 480 gallery of the library's facilities into OUT.png.\n"
    "It reads fontcmca.dat, creator.pal and creator from the current folder, or from the\n"
    "installed data files when the current folder lacks them.\n"
    "The compressed screen goes through a temporary file in $TMPDIR (else /tmp).\n";

int fail(const std::string& message) {
    std::cerr << "tarvelix-demo: " << files::shown_text(message) << "\n";
    return kFailed;
}

// The folder for the temporary file: TMPDIR when set, else /tmp. An empty TMPDIR counts as
// unset, so that the file is never made in the root folder; a relative one is refused.
bool temporary_folder(std::string* folder, std::string* error) {
    const char* variable = std::getenv("TMPDIR");
    *folder = variable != nullptr && variable[0] != '\0' ? variable : "/tmp";
    if ((*folder)[0] == '/') return true;
    *error = "TMPDIR must name a folder by its absolute path, not '" + *folder + "'";
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    files::keep_running_past_file_size_limit();
    if (programs::print_version_if_asked(argc, argv, "tarvelix-demo")) return 0;
    std::string output;
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (!options_ended && argument == "--") {
            options_ended = true;
        } else if (!options_ended && (argument == "--help" || argument == "-h")) {
            std::cout << kUsage;
            return 0;
        } else if (!options_ended && argument.size() > 1 && argument[0] == '-') {
            std::cerr << "tarvelix-demo: unknown option '" << files::shown_text(argument) << "'\n"
                      << kUsage;
            return kFailed;
        } else if (!output.empty()) {
            std::cerr << kUsage;
            return kFailed;
        } else {
            output = argument;
        }
    }
    if (output.empty()) {
        std::cerr << kUsage;
        return kFailed;
    }
    output = frontend::seen_from(frontend::enter_installed_data("tarvelix-demo"), output);
    const std::string clash = files::output_clash({{"the font", assets::kGalleryFont},
                                                   {"the palette", assets::kGalleryPalette},
                                                   {"the image", assets::kGalleryImage}},
                                                  {{"the gallery", output}});
    if (!clash.empty()) return fail(clash);
    std::string temporary, error;
    if (!temporary_folder(&temporary, &error)) return fail(error);
    png_pictures::Picture picture;
    if (!assets::draw_gallery(temporary, &picture, &error) ||
        !png_pictures::write_png(output, picture, &error)) {
        return fail(error);
    }
    return 0;
}
