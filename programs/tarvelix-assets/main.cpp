// tarvelix-assets: converts the library's file formats (font, palette, image and
// compressed screen files) to and from editable text and PNG pictures.
#include <iostream>
#include <string>
#include <vector>

#include "assets/asset_commands.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return assets::run_asset_command(arguments, std::cout, std::cerr);
}
