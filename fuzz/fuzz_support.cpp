// Scratch files and a fresh display state for the fuzz harnesses.
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "display/display_state.h"
#include "display/lowlevel/module_state.h"
#include "platform/headless.h"

namespace fuzz {
namespace {

std::string scratch_file_name() {
    const auto directory = std::filesystem::temp_directory_path() /
                           ("tarvelix-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory);
    return (directory / "input").string();
}

}  // namespace

const std::string& write_input_file(const std::uint8_t* data, std::size_t size) {
    static const std::string name = scratch_file_name();
    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (file == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
    return name;
}

void start_mode(std::uint8_t index) {
    headless::reset();
    std::memset(&Vesa, 0, sizeof Vesa);
    drawbuf = Vesa.buffert;
    init(index);
}

}  // namespace fuzz
