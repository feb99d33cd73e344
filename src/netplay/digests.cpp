// State and data-file digests with xxHash's XXH3, fed field by field in little-endian order
// so that the digest depends on the values only, never on a record's padding.
#include "netplay/digests.h"

#include <xxhash.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "game/random.h"
#include "game/worm.h"
#include "tarvelix/tarvelix.h"

namespace netplay {

// Boils the game's state, or its data files, down to 64 bits that machines can compare.
// state_digest gathers the numbers in a Fields buffer and hashes that first, then the picture and
// palette straight from memory; data_files_digest streams the files through a 16384-byte chunk.
// What goes in, and in which order, is an agreement between machines: a field or name added,
// dropped or moved changes the digest.
const char* const kDataFiles[4] = {"fontcmca.dat", "default.pal", "creator.pal", "creator"};

namespace {

// Gathers small fields before they go to the hash.
class Fields {
  public:
    void u8(std::uint8_t value) { bytes_.push_back(value); }
    void u32(std::uint32_t value) {
        // Shifting out the low byte first fixes the order whatever the processor's own: 0x01020304
        // goes in as 04 03 02 01.
        for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    void i32(int value) { u32(static_cast<std::uint32_t>(value)); }
    void f32(float value) {
        // The bit pattern is hashed, not the number, so even 0 and -0 give different digests.
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        u32(bits);
    }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

  private:
    std::vector<std::uint8_t> bytes_;
};

constexpr std::uint8_t kMissingFile = 0;
constexpr std::uint8_t kPresentFile = 1;

}  // namespace

std::uint64_t state_digest() {
    Fields fields;
    // Each worm adds 28 bytes, so the table makes 224; the three numbers after it bring the buffer
    // to 236.
    for (const player_type& worm : player) {
        fields.f32(worm.x);
        fields.f32(worm.y);
        fields.i32(worm.ix);
        fields.i32(worm.iy);
        fields.f32(worm.dir);
        fields.u8(worm.col);
        fields.u8(worm.hole);
        fields.u8(worm.alive);
        fields.u8(worm.active);
        fields.i32(worm.points);
    }
    fields.u32(game::random_state());
    fields.i32(tarvelix::Vesa.xsize);
    fields.i32(tarvelix::Vesa.ysize);
    XXH3_state_t* state = XXH3_createState();
    XXH3_64bits_reset(state);
    XXH3_64bits_update(state, fields.bytes().data(), fields.bytes().size());
    int picture = tarvelix::Vesa.bufsize;
    // A negative size would turn into a huge one in the cast to size_t below; the upper limit
    // bounds the read by kBufferSize.
    if (picture < 0) picture = 0;
    if (picture > tarvelix::kBufferSize) picture = tarvelix::kBufferSize;
    XXH3_64bits_update(state, tarvelix::Vesa.buffert, static_cast<std::size_t>(picture));
    XXH3_64bits_update(state, tarvelix::Vesa.rgb, sizeof tarvelix::Vesa.rgb);
    const std::uint64_t digest = XXH3_64bits_digest(state);
    XXH3_freeState(state);
    return digest;
}

std::uint64_t data_files_digest(const std::string& directory) {
    XXH3_state_t* state = XXH3_createState();
    XXH3_64bits_reset(state);
    for (const char* name : kDataFiles) {
        const std::string path = directory.empty() ? name : directory + "/" + name;
        // The + 1 takes in the closing zero, which marks where the name ends.
        XXH3_64bits_update(state, name, std::strlen(name) + 1);
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr) {
            // A missing file adds only this byte after its name; an empty one adds kPresentFile
            // and eight zero length bytes, so the two differ.
            XXH3_64bits_update(state, &kMissingFile, 1);
            continue;
        }
        XXH3_64bits_update(state, &kPresentFile, 1);
        char chunk[16384];
        std::size_t got = 0;
        std::uint64_t length = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
            XXH3_64bits_update(state, chunk, got);
            length += got;
        }
        std::fclose(file);
        // The length after the bytes, so that two files cannot trade bytes unseen.
        unsigned char length_bytes[8];
        for (int i = 0; i < 8; ++i) length_bytes[i] = static_cast<unsigned char>(length >> (8 * i));
        XXH3_64bits_update(state, length_bytes, sizeof length_bytes);
    }
    const std::uint64_t digest = XXH3_64bits_digest(state);
    XXH3_freeState(state);
    return digest;
}

}  // namespace netplay
