// The commands of the tarvelix-assets tool, which converts the library's file formats to
// and from editable text and PNG pictures.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace assets {

constexpr int kCommandDone = 0;
constexpr int kCommandFailed = 2;  // bad input or a bad command line; nothing written

// Runs one command, arguments without the program's name: "font-build TXT DAT",
// "img2png IMG PAL PNG" and so on (the usage text lists them all). Messages go to err,
// reports and the usage text asked for to out. Returns kCommandDone or kCommandFailed;
// a failed command leaves every output file as it was.
int run_asset_command(const std::vector<std::string>& arguments, std::ostream& out,
                      std::ostream& err);

// The usage text.
std::string asset_usage();

}  // namespace assets
