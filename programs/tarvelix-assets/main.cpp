// tarvelix-assets: converts the library's file formats (font, palette, image and
// compressed screen files) to and from editable text and PNG pictures.
#include <iostream>
#include <string>
#include <vector>

#include "assets/asset_commands.h"
#include "files/outputs.h"
#include "version_option.h"

int main(int argc, char** argv) {
    files::keep_running_past_file_size_limit();
    if (programs::print_version_if_asked(argc, argv, "tarvelix-assets")) return 0;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return assets::run_asset_command(arguments, std::cout, std::cerr);
}
