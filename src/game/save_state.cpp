// Save states (see save_state.h): written field by field in a fixed order, read back in two
// passes, the first checking everything and the second putting it in place, so that a
// refused state changes nothing.
#include "game/save_state.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>

#include "display/lowlevel/module_state.h"
#include "draw/fill.h"
#include "draw/text.h"
#include "draw/zones.h"
#include "game/core.h"
#include "game/random.h"
#include "game/start.h"
#include "game/steering.h"
#include "game/worm.h"
#include "images/objects.h"
#include "platform/platform.h"
#include "tarvelix/global_names.h"

namespace game {

// The library's internals that a game's start and its save states reach.
using namespace tarvelix;
namespace {

constexpr char kSignature[8] = {'T', 'V', 'X', 'S', 'T', 'A', 'T', 'E'};
constexpr std::size_t kChecksumBytes = 8;
constexpr std::uint8_t kLargestColourComponent = 63;
constexpr std::uint16_t kNoText = 0xFFFF;

// The bytes of an array that matter: up to its last non-zero byte. The rest is zero, and a
// load writes it so; a picture smaller than the array keeps a state small. Whole blocks of
// zeros are skipped first, eight words at a time.
std::size_t used_length(const std::uint8_t* bytes, std::size_t size) {
    constexpr std::size_t kWords = 8, kBlock = kWords * sizeof(std::uint64_t);
    while (size >= kBlock) {
        std::uint64_t words[kWords];
        std::memcpy(words, bytes + size - kBlock, kBlock);
        std::uint64_t any = 0;
        for (const std::uint64_t word : words) any |= word;
        if (any != 0) break;
        size -= kBlock;
    }
    while (size > 0 && bytes[size - 1] == 0) --size;
    return size;
}

// The checksum of a run of bytes: eight lanes of 64-bit words, each keeping the running sum
// of its words and the sum of those sums (Fletcher's scheme, wrapping at 2^64), so that a
// changed byte and words moved within the run both show; the lanes are mixed into one value at
// the end. The bytes go in 64-byte blocks, the last one filled up with zeros, two lanes to a
// vector of the compiler's, so that a state is checked faster than it is copied. It finds
// damage; what a state holds is checked field by field besides.
using Lanes = std::uint64_t __attribute__((vector_size(16)));
constexpr int kVectors = 4;
constexpr std::size_t kChecksumBlock = kVectors * sizeof(Lanes);

class Checksum {
  public:
    // Adds `blocks` whole blocks.
    void add(const std::uint8_t* bytes, std::size_t blocks) {
        add_blocks<false>(nullptr, bytes, blocks);
    }
    // Adds `blocks` whole blocks and copies them to `to` on the way: a save reads what it
    // writes once.
    void copy_and_add(std::uint8_t* to, const std::uint8_t* bytes, std::size_t blocks) {
        add_blocks<true>(to, bytes, blocks);
    }
    // The checksum of the blocks added and the last size % kChecksumBlock bytes at tail,
    // size being the length of the whole run.
    std::uint64_t finish(const std::uint8_t* tail, std::size_t size) {
        std::uint8_t last[kChecksumBlock] = {};
        std::memcpy(last, tail, size % kChecksumBlock);
        add(last, 1);
        constexpr std::uint64_t kMixA = 0x9E3779B97F4A7C15u, kMixB = 0xC2B2AE3D27D4EB4Fu;
        std::uint64_t mixed = size;
        for (int v = 0; v < kVectors; ++v) {
            for (int lane = 0; lane < 2; ++lane) {
                mixed = (mixed ^ sums_[v][lane]) * kMixA;
                mixed = (mixed ^ sums_of_sums_[v][lane]) * kMixB;
            }
        }
        return mixed ^ (mixed >> 29);
    }

  private:
    // The sums are worked in locals: the bytes, which may alias anything, are then read
    // without the sums stored before each read.
    template <bool kCopy>
    void add_blocks(std::uint8_t* to, const std::uint8_t* bytes, std::size_t blocks) {
        Lanes s[kVectors], q[kVectors];
        std::memcpy(s, sums_, sizeof s);
        std::memcpy(q, sums_of_sums_, sizeof q);
        // Each vector is loaded by itself, straight into a register.
        for (std::size_t b = 0; b < blocks; ++b, bytes += kChecksumBlock) {
            for (int v = 0; v < kVectors; ++v) {
                Lanes words;
                std::memcpy(&words, bytes + v * sizeof(Lanes), sizeof(Lanes));
                if constexpr (kCopy) std::memcpy(to + v * sizeof(Lanes), &words, sizeof(Lanes));
                s[v] += words;
                q[v] += s[v];
            }
            if constexpr (kCopy) to += kChecksumBlock;
        }
        std::memcpy(sums_, s, sizeof s);
        std::memcpy(sums_of_sums_, q, sizeof q);
    }

    Lanes sums_[kVectors] = {};
    Lanes sums_of_sums_[kVectors] = {};
};

std::uint64_t checksum_of(const std::uint8_t* bytes, std::size_t size) {
    Checksum sum;
    const std::size_t whole = size / kChecksumBlock;
    sum.add(bytes, whole);
    return sum.finish(bytes + whole * kChecksumBlock, size);
}

// A state's checksum: its body's mixed with its header's.
std::uint64_t combined_checksum(std::uint64_t header, std::uint64_t body) {
    return (header ^ (body >> 31 | body << 33)) * 0xD6E8FEB86659FD93u ^ body;
}

// Runs shorter than this are copied and summed apart; longer ones in one pass.
constexpr std::size_t kCopiedWhileSummed = 4 * kChecksumBlock;

// Writes into out from position `at` on, over what it holds and growing it where it must: a
// vector that held a state before holds the next without being filled first. What it writes
// is summed as it goes: the large arrays in the same pass as their copy, the rest in whole
// blocks once they are written.
class Writer {
  public:
    Writer(std::vector<std::uint8_t>* out, std::size_t at)
        : out_(out), at_(at), summed_(at), start_(at) {}
    void bytes(const void* data, std::size_t size) {
        room_for(size);
        if (size >= kCopiedWhileSummed)
            return copy_while_summed(static_cast<const std::uint8_t*>(data), size);
        std::memcpy(out_->data() + at_, data, size);
        at_ += size;
    }
    void number(std::uint64_t value, int size) {
        std::uint8_t little_endian[8];
        for (int i = 0; i < size; ++i)
            little_endian[i] = static_cast<std::uint8_t>(value >> (8 * i));
        bytes(little_endian, static_cast<std::size_t>(size));
    }
    void u8(std::uint8_t v) { number(v, 1); }
    void u16(std::uint16_t v) { number(v, 2); }
    void i16(std::int16_t v) { number(static_cast<std::uint16_t>(v), 2); }
    void u32(std::uint32_t v) { number(v, 4); }
    void i32(std::int32_t v) { number(static_cast<std::uint32_t>(v), 4); }
    void u64(std::uint64_t v) { number(v, 8); }
    void f32(float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        u32(bits);
    }
    void text(const char* text) {
        if (text == nullptr) {
            u16(kNoText);
            return;
        }
        const std::size_t length = std::min<std::size_t>(std::strlen(text), kNoText - 1);
        u16(static_cast<std::uint16_t>(length));
        bytes(text, length);
    }
    // An array as its used length and those bytes.
    void trimmed(const std::uint8_t* data, std::size_t size) {
        const std::size_t used = used_length(data, size);
        u32(static_cast<std::uint32_t>(used));
        bytes(data, used);
    }
    // A number or a float, in its own size.
    template <typename T>
    void value(const T& v) {
        if constexpr (std::is_floating_point_v<T>) {
            static_assert(sizeof(T) == 4, "floats are written as 32-bit IEEE numbers");
            f32(v);
        } else {
            number(static_cast<std::uint64_t>(v), sizeof(T));
        }
    }
    std::size_t written() const { return at_; }
    // The checksum of all written from the start.
    std::uint64_t checksum() {
        sum_written_blocks();
        return sum_.finish(out_->data() + summed_, at_ - start_);
    }

  private:
    void room_for(std::size_t size) {
        if (out_->size() < at_ + size) out_->resize(at_ + size);
    }
    void sum_written_blocks() {
        const std::size_t blocks = (at_ - summed_) / kChecksumBlock;
        sum_.add(out_->data() + summed_, blocks);
        summed_ += blocks * kChecksumBlock;
    }
    // Completes the block begun, then copies and sums the whole blocks in one pass.
    void copy_while_summed(const std::uint8_t* data, std::size_t size) {
        sum_written_blocks();
        const std::size_t begun = at_ - summed_;
        if (begun != 0) {
            const std::size_t rest_of_block = kChecksumBlock - begun;
            std::memcpy(out_->data() + at_, data, rest_of_block);
            at_ += rest_of_block;
            data += rest_of_block;
            size -= rest_of_block;
            sum_written_blocks();
        }
        const std::size_t blocks = size / kChecksumBlock;
        sum_.copy_and_add(out_->data() + at_, data, blocks);
        at_ += blocks * kChecksumBlock;
        summed_ = at_;
        std::memcpy(out_->data() + at_, data + blocks * kChecksumBlock, size % kChecksumBlock);
        at_ += size % kChecksumBlock;
    }

    std::vector<std::uint8_t>* out_;
    std::size_t at_;
    std::size_t summed_;  // where the bytes not summed yet begin
    std::size_t start_;
    Checksum sum_;
};

// Reads with every length checked; once a read fails, every later read fails too.
class Reader {
  public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool ok() const { return ok_; }
    bool at_end() const { return at_ == size_; }
    std::size_t remaining() const { return size_ - at_; }
    const std::uint8_t* bytes(std::size_t size) {
        if (!ok_ || size > size_ - at_) {
            ok_ = false;
            return nullptr;
        }
        const std::uint8_t* p = data_ + at_;
        at_ += size;
        return p;
    }
    std::uint64_t number(int size) {
        const std::uint8_t* p = bytes(static_cast<std::size_t>(size));
        std::uint64_t value = 0;
        for (int i = 0; p != nullptr && i < size; ++i) value |= std::uint64_t{p[i]} << (8 * i);
        return value;
    }
    std::uint8_t u8() { return static_cast<std::uint8_t>(number(1)); }
    std::uint16_t u16() { return static_cast<std::uint16_t>(number(2)); }
    std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(number(4)); }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    std::uint64_t u64() { return number(8); }
    float f32() {
        const std::uint32_t bits = u32();
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    // A number or a float, in its own size.
    template <typename T>
    void value(T& v) {
        if constexpr (std::is_floating_point_v<T>) {
            v = f32();
        } else {
            v = static_cast<T>(number(sizeof(T)));
        }
    }
    // A text: false for none.
    bool text(std::string* out) {
        const std::uint16_t length = u16();
        if (length == kNoText) return false;
        const std::uint8_t* p = bytes(length);
        if (p != nullptr) out->assign(reinterpret_cast<const char*>(p), length);
        return true;
    }
    // A trimmed array of at most capacity bytes.
    const std::uint8_t* trimmed(std::size_t capacity, std::size_t* used) {
        *used = u32();
        if (*used > capacity) ok_ = false;
        return bytes(*used);
    }
    void fail() { ok_ = false; }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

// A text a state gives a pointer global: kept here while that global may point at it.
struct Text {
    bool present = false;
    std::string text;
    const char* pointer() const { return present ? text.c_str() : nullptr; }
};

struct Span {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

struct SlotState {
    int slot;
    Span block;
};

// The game's and the library's numbers: gathered from their globals for a save, read into
// this record on a load and put back once everything is checked. number_fields lists them
// once, in the state's order, for both.
struct Numbers {
    std::uint8_t screen = 0;
    std::int64_t frames_read = 0;  // 64 bits on every machine, as in the state
    int exit_status = 0;
    int vesa_init_mode = 0;
    int players_start = 0;
    std::uint32_t random = 0;
    player_type players[kPlayers] = {};
    keytable keys[kPlayers] = {};
    int xmax = 0, ymax = 0, xsize = 0, ysize = 0, bufsize = 0;
    std::uint8_t setpal = 0, gramode = 0, textloaded = 0;
    zonetype zones[kZoneCount] = {};
    std::int16_t zoneco = -1;
    // The low-level routines' geometry and their shared working values; the block's address
    // as its offset in the buffer plus one, 0 for none.
    std::int16_t clipx = 0, clipy = 0;
    std::uint32_t scanline = 0, block_offset = 0, bufskip = 0, imgskip = 0;
    std::uint16_t blockw = 0, blockh = 0, visw = 0, vish = 0, rowdwords = 0, tailbytes = 0;
    int sco = 0, scomax = 0;
    std::uint8_t fc = 0, sc = 0;
};

template <class Archive, class N>
void number_fields(Archive& a, N& n) {
    a.value(n.screen);
    a.value(n.frames_read);
    a.value(n.exit_status);
    a.value(n.vesa_init_mode);
    a.value(n.players_start);
    a.value(n.random);
    for (auto& p : n.players) {
        a.value(p.x);
        a.value(p.y);
        a.value(p.ix);
        a.value(p.iy);
        a.value(p.dir);
        a.value(p.col);
        a.value(p.hole);
        a.value(p.alive);
        a.value(p.active);
        a.value(p.points);
    }
    for (auto& k : n.keys) {
        a.value(k.l);
        a.value(k.r);
        a.value(k.pressed);
    }
    for (int* v : {&n.xmax, &n.ymax, &n.xsize, &n.ysize, &n.bufsize}) a.value(*v);
    a.value(n.setpal);
    a.value(n.gramode);
    a.value(n.textloaded);
    for (auto& z : n.zones) {
        for (std::int16_t* v : {&z.x1, &z.y1, &z.x2, &z.y2, &z.ret}) a.value(*v);
    }
    a.value(n.zoneco);
    a.value(n.clipx);
    a.value(n.clipy);
    a.value(n.scanline);
    a.value(n.block_offset);
    for (std::uint16_t* v : {&n.blockw, &n.blockh, &n.visw, &n.vish}) a.value(*v);
    a.value(n.bufskip);
    a.value(n.imgskip);
    a.value(n.rowdwords);
    a.value(n.tailbytes);
    a.value(n.sco);
    a.value(n.scomax);
    a.value(n.fc);
    a.value(n.sc);
}

Numbers gathered_numbers() {
    Numbers n;
    n.screen = static_cast<std::uint8_t>(core.screen);
    n.frames_read = core.frames_read;
    n.exit_status = core.exit_status;
    n.vesa_init_mode = vesa_init_mode;
    n.players_start = players_start;
    n.random = random_state();
    std::memcpy(n.players, player, sizeof player);
    std::memcpy(n.keys, pkey, sizeof pkey);
    n.xmax = Vesa.xmax;
    n.ymax = Vesa.ymax;
    n.xsize = Vesa.xsize;
    n.ysize = Vesa.ysize;
    n.bufsize = Vesa.bufsize;
    n.setpal = Vesa.setpal;
    n.gramode = Vesa.gramode;
    n.textloaded = textloaded;
    std::memcpy(n.zones, zone, sizeof zone);
    n.zoneco = zoneco;
    n.clipx = clipx;
    n.clipy = clipy;
    n.scanline = scanline;
    const bool in_buffer = blockaddr >= Vesa.buffert && blockaddr < Vesa.buffert + kBufferSize;
    n.block_offset = in_buffer ? static_cast<std::uint32_t>(blockaddr - Vesa.buffert) + 1 : 0;
    n.blockw = blockw;
    n.blockh = blockh;
    n.visw = visw;
    n.vish = vish;
    n.bufskip = bufskip;
    n.imgskip = imgskip;
    n.rowdwords = rowdwords;
    n.tailbytes = tailbytes;
    n.sco = sco;
    n.scomax = scomax;
    n.fc = fc;
    n.sc = sc;
    return n;
}

// Whether numbers read from a state are ones a game can have.
bool numbers_valid(const Numbers& n) {
    const bool sizes_fit = n.xsize >= 0 && n.ysize >= 0 && n.bufsize >= 0 &&
                           n.bufsize <= kBufferSize && std::int64_t{n.xsize} * n.ysize == n.bufsize;
    return n.screen <= static_cast<std::uint8_t>(Screen::kEnded) && n.frames_read >= 0 &&
           n.frames_read <= std::numeric_limits<long>::max() && n.players_start >= kMinPlayers &&
           n.players_start <= kMaxPlayers && sizes_fit && n.gramode < kModeCount &&
           n.zoneco >= -1 && n.zoneco < kZoneCount &&
           n.block_offset <= static_cast<std::uint32_t>(kBufferSize);
}

void put_back(const Numbers& n) {
    core.screen = static_cast<Screen>(n.screen);
    core.frames_read = static_cast<long>(n.frames_read);
    core.exit_status = n.exit_status;
    vesa_init_mode = n.vesa_init_mode;
    players_start = n.players_start;
    seed_random(n.random);
    std::memcpy(player, n.players, sizeof player);
    std::memcpy(pkey, n.keys, sizeof pkey);
    Vesa.xmax = n.xmax;
    Vesa.ymax = n.ymax;
    Vesa.xsize = n.xsize;
    Vesa.ysize = n.ysize;
    Vesa.bufsize = n.bufsize;
    Vesa.setpal = n.setpal;
    Vesa.gramode = n.gramode;
    textloaded = n.textloaded;
    std::memcpy(zone, n.zones, sizeof zone);
    zoneco = n.zoneco;
    drawbuf = Vesa.buffert;
    clipx = n.clipx;
    clipy = n.clipy;
    scanline = n.scanline;
    blockaddr = n.block_offset != 0 ? Vesa.buffert + (n.block_offset - 1) : nullptr;
    blockw = n.blockw;
    blockh = n.blockh;
    visw = n.visw;
    vish = n.vish;
    bufskip = n.bufskip;
    imgskip = n.imgskip;
    rowdwords = n.rowdwords;
    tailbytes = n.tailbytes;
    sco = n.sco;
    scomax = n.scomax;
    fc = n.fc;
    sc = n.sc;
}

// A state read and checked, its large parts left where they lie in the bytes.
struct Parsed {
    Numbers numbers;
    Text prgmsg;
    Text errormsg;
    Span buffer;
    const std::uint8_t* rgb = nullptr;
    const std::uint8_t* loaded_rgb = nullptr;
    const std::uint8_t* font = nullptr;
    std::vector<SlotState> slots;
    platform::DisplaySetting display{};
    Span video;
    const std::uint8_t* registers = nullptr;
    const std::uint8_t* shown_registers = nullptr;
    const std::uint8_t* bios = nullptr;
    platform::MachineCounters counters{};
};

Text g_prgmsg_text;
Text g_errormsg_text;

void write_header(Writer* w) {
    w->bytes(kSignature, sizeof kSignature);
    w->u32(kStateVersion);
    w->u8(core.has_argument ? 1 : 0);
    w->u16(static_cast<std::uint16_t>(std::min<std::size_t>(core.argument.size(), 0xFFFF)));
    w->bytes(core.argument.data(), std::min<std::size_t>(core.argument.size(), 0xFFFF));
}

// The numbers, the texts, then the library's arrays.
void write_game_and_library(Writer* w) {
    Numbers numbers = gathered_numbers();
    number_fields(*w, numbers);
    w->text(prgmsg);
    w->text(Vesa.errormsg);
    w->trimmed(Vesa.buffert, sizeof Vesa.buffert);
    w->bytes(Vesa.rgb, sizeof Vesa.rgb);
    w->bytes(Vesa.loaded_rgb, sizeof Vesa.loaded_rgb);
    w->bytes(t_buffert, sizeof t_buffert);
}

bool write_images(Writer* w, std::string* error) {
    std::vector<int> used;
    for (int n = 0; n < kObjectSlots; ++n) {
        const SlotContents slot = slot_contents(n);
        if (slot.block == nullptr) continue;
        if (!slot.ours) {
            *error = "image slot " + std::to_string(n) +
                     " holds a block of the program's own, which a save state cannot keep";
            return false;
        }
        used.push_back(n);
    }
    w->u16(static_cast<std::uint16_t>(used.size()));
    for (const int n : used) {
        const SlotContents slot = slot_contents(n);
        w->u16(static_cast<std::uint16_t>(n));
        w->u64(slot.bytes);
        w->bytes(slot.block, slot.bytes);
    }
    return true;
}

void write_machine(Writer* w) {
    const platform::DisplaySetting display = platform::display_setting();
    w->i32(display.mode);
    w->u16(display.window_position);
    w->trimmed(platform::saved_video_memory(), platform::kVideoMemorySize);
    w->bytes(platform::saved_colour_registers(), platform::kPaletteBytes);
    w->bytes(platform::saved_shown_registers(), platform::kPaletteBytes);
    w->bytes(platform::saved_bios_data_area(), platform::kBiosDataAreaSize);
    const platform::MachineCounters counters = platform::machine_counters();
    w->u64(counters.clock_ms);
    w->u64(counters.pictures);
}

bool colours_valid(const std::uint8_t* rgb) {
    for (int i = 0; i < platform::kPaletteBytes; ++i) {
        if (rgb[i] > kLargestColourComponent) return false;
    }
    return true;
}

bool parse_header(Reader* r, StateHeader* header, std::string* error) {
    const std::uint8_t* signature = r->bytes(sizeof kSignature);
    if (signature == nullptr || std::memcmp(signature, kSignature, sizeof kSignature) != 0) {
        *error = "not a Tarvelix save state";
        return false;
    }
    header->version = r->u32();
    if (r->ok() && header->version != kStateVersion) {
        *error = "a save state of version " + std::to_string(header->version) +
                 ", and this program reads version " + std::to_string(kStateVersion);
        return false;
    }
    header->has_argument = r->u8() != 0;
    const std::uint16_t length = r->u16();
    const std::uint8_t* argument = r->bytes(length);
    if (argument != nullptr)
        header->argument.assign(reinterpret_cast<const char*>(argument), length);
    if (!r->ok()) {
        *error = "the save state is cut short";
        return false;
    }
    return true;
}

void parse_game_and_library(Reader* r, Parsed* s) {
    number_fields(*r, s->numbers);
    if (!numbers_valid(s->numbers)) r->fail();
    s->prgmsg.present = r->text(&s->prgmsg.text);
    s->errormsg.present = r->text(&s->errormsg.text);
    s->buffer.data = r->trimmed(kBufferSize, &s->buffer.size);
    s->rgb = r->bytes(kPaletteSize);
    s->loaded_rgb = r->bytes(kPaletteSize);
    s->font = r->bytes(kFontBytes);
}

void parse_images(Reader* r, Parsed* s) {
    const std::uint16_t count = r->u16();
    int previous = -1;
    for (std::uint16_t i = 0; i < count && r->ok(); ++i) {
        const int slot = r->u16();
        const std::uint64_t bytes = r->u64();
        if (slot <= previous || slot >= kObjectSlots || bytes > kMaxStateBytes) r->fail();
        previous = slot;
        const std::uint8_t* data = r->bytes(static_cast<std::size_t>(bytes));
        s->slots.push_back({slot, {data, static_cast<std::size_t>(bytes)}});
    }
}

void parse_machine(Reader* r, Parsed* s) {
    s->display.mode = r->i32();
    s->display.window_position = r->u16();
    s->video.data = r->trimmed(platform::kVideoMemorySize, &s->video.size);
    s->registers = r->bytes(platform::kPaletteBytes);
    s->shown_registers = r->bytes(platform::kPaletteBytes);
    s->bios = r->bytes(platform::kBiosDataAreaSize);
    s->counters.clock_ms = r->u64();
    s->counters.pictures = r->u64();
    if (r->ok() && !(colours_valid(s->registers) && colours_valid(s->shown_registers))) r->fail();
}

void copy_trimmed(std::uint8_t* to, std::size_t capacity, const Span& from) {
    std::memcpy(to, from.data, from.size);
    std::memset(to + from.size, 0, capacity - from.size);
}

void apply_game_and_library(const Parsed& s, StateHeader& header) {
    put_back(s.numbers);
    core.has_argument = header.has_argument;
    core.argument = std::move(header.argument);
    g_prgmsg_text = s.prgmsg;
    prgmsg = g_prgmsg_text.pointer();
    g_errormsg_text = s.errormsg;
    Vesa.errormsg = g_errormsg_text.pointer();
    copy_trimmed(Vesa.buffert, sizeof Vesa.buffert, s.buffer);
    std::memcpy(Vesa.rgb, s.rgb, sizeof Vesa.rgb);
    std::memcpy(Vesa.loaded_rgb, s.loaded_rgb, sizeof Vesa.loaded_rgb);
    std::memcpy(t_buffert, s.font, sizeof t_buffert);
}

bool apply_images(const Parsed& s, std::string* error) {
    release_objects();
    for (const SlotState& slot : s.slots) {
        if (!restore_slot(slot.slot, slot.block.data, slot.block.size)) {
            release_objects();
            *error = "out of memory for the save state's images";
            return false;
        }
    }
    return true;
}

void apply_machine(const Parsed& s) {
    platform::restore_display_setting(s.display);
    copy_trimmed(platform::saved_video_memory(), platform::kVideoMemorySize, s.video);
    std::memcpy(platform::saved_colour_registers(), s.registers, platform::kPaletteBytes);
    std::memcpy(platform::saved_shown_registers(), s.shown_registers, platform::kPaletteBytes);
    std::memcpy(platform::saved_bios_data_area(), s.bios, platform::kBiosDataAreaSize);
    platform::restore_machine_counters(s.counters);
}

bool display_known(const platform::DisplaySetting& display) {
    const platform::DisplaySetting now = platform::display_setting();
    if (!platform::restore_display_setting(display)) return false;
    platform::restore_display_setting(now);
    return true;
}

// Where a state's body begins: after its header and the body's length. 0 when the header
// cannot be read.
std::size_t body_start(const std::uint8_t* bytes, std::size_t size) {
    Reader r(bytes, size);
    StateHeader header;
    std::string ignored;
    if (!parse_header(&r, &header, &ignored)) return 0;
    r.u64();
    return r.ok() ? size - r.remaining() : 0;
}

}  // namespace

std::uint64_t state_checksum(const std::uint8_t* bytes, std::size_t size) {
    const std::size_t body_at = body_start(bytes, size);
    return combined_checksum(checksum_of(bytes, body_at),
                             checksum_of(bytes + body_at, size - body_at));
}

bool save_state(std::vector<std::uint8_t>* bytes, std::string* error) {
    Writer header(bytes, 0);
    write_header(&header);
    const std::size_t length_at = header.written();
    header.u64(0);  // the body's length, known once it is written
    const std::size_t body_at = header.written();
    Writer body(bytes, body_at);
    write_game_and_library(&body);
    if (!write_images(&body, error)) {
        bytes->clear();
        return false;
    }
    write_machine(&body);
    const std::uint64_t body_length = body.written() - body_at;
    for (int i = 0; i < 8; ++i)
        (*bytes)[length_at + i] = static_cast<std::uint8_t>(body_length >> (8 * i));
    const std::uint64_t sum =
        combined_checksum(checksum_of(bytes->data(), body_at), body.checksum());
    Writer end(bytes, body.written());
    end.u64(sum);
    bytes->resize(end.written());
    return true;
}

bool read_state_header(const std::uint8_t* bytes, std::size_t size, StateHeader* header,
                       std::string* error) {
    Reader r(bytes, size);
    return parse_header(&r, header, error);
}

bool load_state(const std::uint8_t* bytes, std::size_t size, std::string* error) {
    StateHeader header;
    Reader r(bytes, size);
    if (!parse_header(&r, &header, error)) return false;
    const std::uint64_t body = r.u64();
    if (!r.ok() || r.remaining() < kChecksumBytes || body > r.remaining() - kChecksumBytes) {
        *error = "the save state is cut short";
        return false;
    }
    if (body < r.remaining() - kChecksumBytes) {
        *error = "the save state has bytes past its end";
        return false;
    }
    std::uint64_t stored = 0;
    for (int i = 0; i < 8; ++i) stored |= std::uint64_t{bytes[size - 8 + i]} << (8 * i);
    if (stored != state_checksum(bytes, size - kChecksumBytes)) {
        *error = "the save state is damaged: its checksum does not match";
        return false;
    }
    Reader body_reader(bytes, size - kChecksumBytes);
    StateHeader same_header;
    parse_header(&body_reader, &same_header, error);
    body_reader.u64();
    Parsed s;
    parse_game_and_library(&body_reader, &s);
    parse_images(&body_reader, &s);
    parse_machine(&body_reader, &s);
    if (!body_reader.ok() || !body_reader.at_end() || !display_known(s.display)) {
        *error = "the save state holds values no game has";
        return false;
    }
    if (!apply_images(s, error)) return false;
    apply_game_and_library(s, header);
    apply_machine(s);
    return true;
}

}  // namespace game
