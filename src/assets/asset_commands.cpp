// The tarvelix-assets commands (see asset_commands.h).
#include "assets/asset_commands.h"

#include <functional>

#include "assets/colour_vision.h"
#include "assets/font_source.h"
#include "assets/palette_source.h"
#include "assets/picture_files.h"
#include "files/outputs.h"
#include "files/png_pictures.h"
#include "files/shown_text.h"
#include "files/whole_files.h"

namespace assets {
namespace {

// The largest inputs read: texts far above any font or palette source, and binary files
// up to the largest image file (a 65535 x 65535 image and its header).
constexpr std::size_t kLargestText = 1 << 20;
// 1 MiB. font_dump reads font files under this limit too.
constexpr std::size_t kLargestPalette = 1 << 20;
constexpr std::size_t kLargestScreen = 64 << 20;
// The side is widened to std::size_t before the multiplication, because 65535 x 65535 = 4294836225
// does not fit a 32-bit int.
constexpr std::size_t kLargestImage =
    kImageHeaderBytes + std::size_t{kLargestImageSide} * kLargestImageSide;

using Arguments = std::vector<std::string>;

// One row of the command table. The dispatcher, the usage text and the clash check all work from
// it, so a new command needs just its function and its row.
struct Command {
    const char* name;
    // One word for each operand, with single spaces between: operand_count and operand_role take
    // the string apart at the spaces, so a doubled space would count as one more operand.
    const char* operands;
    std::size_t inputs;  // the first operands are read, the others written
    const char* what;
    // Gets the operands without the command's name. The functions index them unchecked, relying on
    // run_asset_command to have compared their number with operands. False means failure, with the
    // message in the string.
    std::function<bool(const Arguments&, std::ostream&, std::string*)> run;
};

// Always returns false, so that a caller can report a problem and fail in one return statement.
bool problem_in(const std::string& path, const std::string& problem, std::string* error) {
    *error = files::file_problem(path, problem);
    return false;
}

// The bytes are taken over as they are, with no change to line ends or encoding; text is untouched
// when the read fails.
bool read_text(const std::string& path, std::string* text, std::string* error) {
    std::vector<std::uint8_t> bytes;
    if (!files::read_whole_file(path, kLargestText, &bytes, error)) return false;
    text->assign(bytes.begin(), bytes.end());
    return true;
}

bool write_text(const std::string& path, const std::string& text, std::string* error) {
    return files::write_file_atomically(path, reinterpret_cast<const std::uint8_t*>(text.data()),
                                        text.size(), error);
}

// A palette file's first 768 bytes, checked.
bool read_palette(const std::string& path, std::vector<std::uint8_t>* palette, std::string* error) {
    std::vector<std::uint8_t> bytes;
    if (!files::read_whole_file(path, kLargestPalette, &bytes, error)) return false;
    std::string problem;
    // The assign below takes kPaletteFileBytes bytes without looking at the size, so it counts on
    // this check to have refused a shorter file.
    if (!check_palette_bytes(bytes.data(), bytes.size(), &problem)) {
        return problem_in(path, problem, error);
    }
    palette->assign(bytes.begin(), bytes.begin() + kPaletteFileBytes);
    return true;
}

// The chain stops at the first step that fails, so the output is not touched until the text has
// been read and built whole. The input's path is passed on as the source name that build_font puts
// before the line number in its messages.
bool font_build(const Arguments& a, std::ostream&, std::string* error) {
    std::string text;
    std::vector<std::uint8_t> font;
    return read_text(a[0], &text, error) && build_font(text, a[0], &font, error) &&
           files::write_file_atomically(a[1], font, error);
}

bool font_dump(const Arguments& a, std::ostream&, std::string* error) {
    std::vector<std::uint8_t> font;
    // The limit lies far above 2016 bytes, so that a file somewhat too long is still read and its
    // real length can be named below.
    if (!files::read_whole_file(a[0], kLargestPalette, &font, error)) return false;
    // A font file has no signature; its size is the one sign that a file is one.
    if (font.size() != kFontFileBytes) {
        return problem_in(a[0],
                          std::string(font.size() < kFontFileBytes ? "truncated" : "too long") +
                              ": " + std::to_string(font.size()) +
                              " bytes, a font file has 2016 (224 glyphs of 9 bytes)",
                          error);
    }
    return write_text(a[1], dump_font(font.data()), error);
}

bool pal_build(const Arguments& a, std::ostream&, std::string* error) {
    std::string text;
    std::vector<std::uint8_t> palette;
    return read_text(a[0], &text, error) && build_palette(text, a[0], &palette, error) &&
           files::write_file_atomically(a[1], palette, error);
}

bool pal_dump(const Arguments& a, std::ostream&, std::string* error) {
    std::vector<std::uint8_t> palette;
    return read_palette(a[0], &palette, error) &&
           write_text(a[1], dump_palette(palette.data()), error);
}

// The one command that prints a report to out and has no output file; its single operand is an
// input.
bool pal_check(const Arguments& a, std::ostream& out, std::string* error) {
    std::vector<std::uint8_t> palette;
    if (!read_palette(a[0], &palette, error)) return false;
    out << worm_colour_report(palette.data());
    return true;
}

bool pal2png(const Arguments& a, std::ostream&, std::string* error) {
    std::vector<std::uint8_t> palette;
    return read_palette(a[0], &palette, error) &&
           png_pictures::write_png(a[1], palette_swatch(palette.data()), error);
}

bool img2png(const Arguments& a, std::ostream&, std::string* error) {
    std::vector<std::uint8_t> bytes, palette;
    if (!files::read_whole_file(a[0], kLargestImage, &bytes, error)) return false;
    png_pictures::Picture picture;
    std::string problem;
    // The bytes are handed over rather than copied, as an image file can run to about 4 GB; they
    // must not be used after this.
    if (!decode_image_file(std::move(bytes), &picture, &problem))
        return problem_in(a[0], problem, error);
    // Read after the image is decoded, so when both files are bad the message is about the image.
    if (!read_palette(a[1], &palette, error)) return false;
    // The colours come from the second operand, and this must follow the decoding, which fills
    // picture. Components go from 0 to 63 up to 0 to 255.
    picture.palette = png_pictures::widen_palette(palette.data());
    return png_pictures::write_png(a[2], picture, error);
}

bool png2img(const Arguments& a, std::ostream&, std::string* error) {
    png_pictures::Picture picture;
    if (!png_pictures::read_png(a[0], &picture, error)) return false;
    // Checked before image_file_header is called, so the header is never asked to hold a side
    // above 65535.
    if (picture.width > kLargestImageSide || picture.height > kLargestImageSide) {
        return problem_in(a[0],
                          std::to_string(picture.width) + " x " + std::to_string(picture.height) +
                              " pixels, an image holds at most 65535 x 65535",
                          error);
    }
    // The image file is its header and the picture's own pixels, written one after the
    // other, so that a large picture is not held twice.
    const std::vector<std::uint8_t> header = image_file_header(picture);
    const std::vector<std::uint8_t> palette = narrow_palette(picture.palette);
    // Both files are written before either appears, and both appear or neither.
    files::PendingFile image_file, palette_file;
    // The && chain reaches commit_together after every write has succeeded; a failure in any step
    // before it leaves both files uncommitted. The image goes through open and two writes because
    // its header and pixels lie in separate buffers.
    return image_file.open(a[1], error) && image_file.write(header.data(), header.size(), error) &&
           image_file.write(picture.pixels.data(), picture.pixels.size(), error) &&
           palette_file.prepare(a[2], palette.data(), palette.size(), error) &&
           files::commit_together(image_file, palette_file, error);
}

// Takes no palette operand, unlike img2png: the picture goes to the PNG just as decode_screen_file
// filled it.
bool mca2png(const Arguments& a, std::ostream&, std::string* error) {
    std::vector<std::uint8_t> bytes;
    if (!files::read_whole_file(a[0], kLargestScreen, &bytes, error)) return false;
    png_pictures::Picture picture;
    std::string problem;
    if (!decode_screen_file(bytes, &picture, &problem)) return problem_in(a[0], problem, error);
    return png_pictures::write_png(a[1], picture, error);
}

bool png2mca(const Arguments& a, std::ostream&, std::string* error) {
    png_pictures::Picture picture;
    if (!png_pictures::read_png(a[0], &picture, error)) return false;
    // Refused here, before encoding, so that the message can give the PNG's own size beside the
    // sizes allowed.
    if (!is_screen_size(picture.width, picture.height)) {
        return problem_in(a[0],
                          std::to_string(picture.width) + " x " + std::to_string(picture.height) +
                              " pixels, a compressed screen is " + screen_sizes_text(),
                          error);
    }
    const std::vector<std::uint8_t> palette = narrow_palette(picture.palette);
    return files::write_file_atomically(a[1], encode_screen_file(picture, palette.data()), error);
}

// Built on the first call and kept for the whole run, so references to its rows stay good. The
// usage text lists the commands in this order.
const std::vector<Command>& commands() {
    static const std::vector<Command> table = {
        {"font-build", "TXT DAT", 1, "font text to font file", font_build},
        {"font-dump", "DAT TXT", 1, "font file to font text", font_dump},
        {"pal-build", "TXT PAL", 1, "palette text to palette file", pal_build},
        {"pal-dump", "PAL TXT", 1, "palette file to palette text", pal_dump},
        {"pal-check", "PAL", 1, "how far apart worm colours 1-8 look, also to colour-blind eyes",
         pal_check},
        {"pal2png", "PAL PNG", 1, "palette file to a 16 x 16 swatch", pal2png},
        {"img2png", "IMG PAL PNG", 2, "image file and its palette to PNG", img2png},
        {"png2img", "PNG IMG PAL", 1, "palettised PNG to image file and palette file", png2img},
        {"mca2png", "MCA PNG", 1, "compressed screen to PNG", mca2png},
        {"png2mca", "PNG MCA", 1, "palettised PNG of a mode's size to compressed screen", png2mca},
    };
    return table;
}

// One more than the number of spaces: "IMG PAL PNG" has two, so three operands. An empty string
// would still count as one.
std::size_t operand_count(const Command& command) {
    std::size_t count = 1;
    for (const char* c = command.operands; *c != '\0'; ++c) count += *c == ' ';
    return count;
}

// What the i-th operand of command is, as its usage names it ("PNG", "PAL").
std::string operand_role(const Command& command, std::size_t i) {
    // The added space lets the last word end at a space like the others. For "IMG PAL PNG" and i =
    // 2, start moves from 0 to 4 to 8, the next space is at 11, and the three characters between
    // give "PNG file". i must be below operand_count.
    std::string operands = std::string(command.operands) + " ";
    std::size_t start = 0;
    for (std::size_t n = 0; n < i; ++n) start = operands.find(' ', start) + 1;
    return operands.substr(start, operands.find(' ', start) - start) + " file";
}

// An output operand that is the same file as an input or another output: the message, else
// empty.
std::string operand_clash(const Command& command, const Arguments& operands) {
    std::vector<files::NamedFile> inputs, outputs;
    // Inputs come first in every command. For img2png, with inputs = 2, operands 0 and 1 are read
    // and operand 2 is written.
    for (std::size_t i = 0; i < operands.size(); ++i)
        (i < command.inputs ? inputs : outputs)
            .push_back({"the " + operand_role(command, i), operands[i]});
    return files::output_clash(inputs, outputs);
}

// Takes --help and -h wherever they stand before --, and -- itself; what follows -- is an
// operand even when it starts with -. False, with the option in unknown, for any other
// argument before -- that starts with - (a lone - is an operand).
bool split_options(const Arguments& given, Arguments* arguments, bool* help, std::string* unknown) {
    bool options_ended = false;
    for (const std::string& argument : given) {
        // The size test lets a lone - and an empty argument through as operands, and keeps
        // argument[0] from being read on an empty one.
        if (options_ended || argument.size() < 2 || argument[0] != '-') {
            arguments->push_back(argument);
        } else if (argument == "--") {
            options_ended = true;
        } else if (argument == "--help" || argument == "-h") {
            *help = true;
        } else {
            *unknown = argument;
            return false;
        }
    }
    return true;
}

}  // namespace

std::string asset_usage() {
    std::string text = "Usage: tarvelix-assets COMMAND FILE...\n\n";
    for (const Command& command : commands()) {
        std::string line = std::string("  ") + command.name + " " + command.operands;
        // Pads to column 28 so that the descriptions line up. resize would also cut a longer line;
        // the longest now, "  img2png IMG PAL PNG", has 21 characters.
        line.resize(28, ' ');
        text += line + command.what + "\n";
    }
    text +=
        "\nPalette components are 0 to 63 in the files and 0 to 255 in PNGs. A failed\n"
        "command prints what is wrong, leaves its output files as they were and exits 2.\n"
        "No output may be the same file as an input or another output. --help or -h\n"
        "shows this text; -- ends the options, before a file name that starts with -.\n";
    return text;
}

int run_asset_command(const std::vector<std::string>& given, std::ostream& out, std::ostream& err) {
    Arguments arguments;
    bool help = false;
    std::string unknown;
    // Options are sorted out before help is answered, so an unknown option fails even beside
    // --help.
    if (!split_options(given, &arguments, &help, &unknown)) {
        err << "tarvelix-assets: unknown option '" << files::shown_text(unknown)
            << "' (put -- before a file name that starts with -)\n";
        return kCommandFailed;
    }
    // --help counts beside a command too, but the bare word help does so just when it stands
    // alone, since elsewhere it may be a file name.
    if (help || (arguments.size() == 1 && arguments[0] == "help")) {
        out << asset_usage();
        return kCommandDone;
    }
    if (arguments.empty()) {
        err << asset_usage();
        return kCommandFailed;
    }
    for (const Command& command : commands()) {
        if (arguments[0] != command.name) continue;
        const Arguments operands(arguments.begin() + 1, arguments.end());
        // Must come before operand_clash and run, which both trust the number of operands.
        if (operands.size() != operand_count(command)) {
            err << "tarvelix-assets: " << command.name << " takes " << command.operands << "\n";
            return kCommandFailed;
        }
        // Empty when no two operands clash. The || below then lets the command run; with a clash
        // it is skipped, and the clash itself is the message printed.
        std::string error = operand_clash(command, operands);
        if (!error.empty() || !command.run(operands, out, &error)) {
            err << "tarvelix-assets: " << files::shown_text(error) << "\n";
            return kCommandFailed;
        }
        return kCommandDone;
    }
    err << "tarvelix-assets: unknown command \"" << files::shown_text(arguments[0]) << "\"\n\n"
        << asset_usage();
    return kCommandFailed;
}

}  // namespace assets
