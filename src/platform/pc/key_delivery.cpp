// Key delivery shared by the machines (see key_delivery.h), and the hooks that do not
// depend on the machine: installing the front end, the plain keys, the repeat schedule,
// keys held by the front end, and typing a key.
#include "platform/pc/key_delivery.h"

#include <algorithm>
#include <vector>

#include "platform/pc/pc.h"

namespace tarvelix::key_delivery {
namespace {

// Keys held back between take_input_now and the end of the frame, at most; the BIOS buffer
// takes 15, so nothing the program could read is lost at this bound.
constexpr std::size_t kMostHeldBack = 64;

enum class Source { kKeyboard, kFrontEnd };

// A key held now. Keyboard keys are followed whether plain or not, so that a key pressed
// before the front end names the plain keys repeats once it is one of them.
struct HeldKey {
    Source source;
    int key;                 // the machine's key number, or the front end's holder number
    std::uint8_t character;  // the plain character, repeated while the key is plain
    std::uint8_t scan;
    int pictures_to_repeat;  // pictures left until the next repeat
};

struct StoredKey {
    std::uint8_t character;
    std::uint8_t scan;
};

struct Delivery {
    bool installed = false;
    hooks::FrontEnd front_end;
    std::vector<std::uint8_t> plain;
    int delay_frames = 0;
    int period_frames = 0;
    std::vector<HeldKey> held;
    bool holding_back = false;
    std::vector<StoredKey> held_back;
};

Delivery g_delivery;

bool is_plain(std::uint8_t plain) {
    if (plain == 0) return false;
    return std::find(g_delivery.plain.begin(), g_delivery.plain.end(), plain) !=
           g_delivery.plain.end();
}

bool repeats() {
    return g_delivery.period_frames >= 1;
}

// Through the front end's say into the BIOS buffer, or held back for the end of the frame.
// Keys the buffer has no room for are lost, as with the BIOS.
void deliver(std::uint8_t character, std::uint8_t scan, bool repeat) {
    hooks::Event event;
    event.kind = hooks::EventKind::kKey;
    event.character = character;
    event.scan = scan;
    event.repeat = repeat;
    if (!report(event)) return;
    if (g_delivery.holding_back) {
        if (g_delivery.held_back.size() < kMostHeldBack) {
            g_delivery.held_back.push_back({character, scan});
        }
        return;
    }
    pc::store_key(character, scan);
}

std::vector<HeldKey>::iterator find_held(Source source, int key) {
    return std::find_if(g_delivery.held.begin(), g_delivery.held.end(), [&](const HeldKey& held) {
        return held.source == source && held.key == key;
    });
}

void forget_held(Source source, int key) {
    const auto held = find_held(source, key);
    if (held != g_delivery.held.end()) g_delivery.held.erase(held);
}

// A press: followed on its own schedule from now on while held.
void follow(Source source, int key, std::uint8_t character, std::uint8_t scan) {
    forget_held(source, key);
    g_delivery.held.push_back({source, key, character, scan, std::max(1, g_delivery.delay_frames)});
}

bool repeats_now(const HeldKey& held) {
    return repeats() && (held.source == Source::kFrontEnd || is_plain(held.character));
}

void store_held_back() {
    g_delivery.holding_back = false;
    std::vector<StoredKey> keys;
    keys.swap(g_delivery.held_back);
    for (const StoredKey& key : keys) pc::store_key(key.character, key.scan);
}

}  // namespace

bool installed() {
    return g_delivery.installed;
}

bool report(const hooks::Event& event) {
    if (g_delivery.front_end.on_event == nullptr) return true;
    return g_delivery.front_end.on_event(event);
}

void tick() {
    if (g_delivery.front_end.on_tick != nullptr) g_delivery.front_end.on_tick();
}

void key_down(const Press& press) {
    const bool tracked = press.key != kUntrackedKey && press.plain != 0;
    if (tracked && !press.repeat) follow(Source::kKeyboard, press.key, press.plain, press.scan);
    if (!is_plain(press.plain)) {
        deliver(press.character, press.scan, press.repeat);
        return;
    }
    // The desktop's repeats of a plain key are replaced by the machine's own.
    if (!press.repeat) deliver(press.plain, press.scan, false);
}

void key_up(int key) {
    forget_held(Source::kKeyboard, key);
}

void release_keyboard() {
    g_delivery.held.erase(
        std::remove_if(g_delivery.held.begin(), g_delivery.held.end(),
                       [](const HeldKey& held) { return held.source == Source::kKeyboard; }),
        g_delivery.held.end());
}

void picture_complete() {
    store_held_back();
    // The front end may end a hold from its event handler; a copy keeps the walk safe.
    std::vector<HeldKey> due;
    for (HeldKey& held : g_delivery.held) {
        if (--held.pictures_to_repeat > 0) continue;
        held.pictures_to_repeat = std::max(1, g_delivery.period_frames);
        if (repeats_now(held)) due.push_back(held);
    }
    for (const HeldKey& held : due) deliver(held.character, held.scan, true);
}

void delay_begins() {
    store_held_back();
}

void hold_back_keys() {
    g_delivery.holding_back = true;
}

void reset() {
    g_delivery = Delivery{};
}

}  // namespace tarvelix::key_delivery

namespace tarvelix::hooks {

void install(const FrontEnd& front_end) {
    key_delivery::g_delivery.installed = true;
    key_delivery::g_delivery.front_end = front_end;
}

void deliver_plain(const std::uint8_t* characters, int count) {
    key_delivery::g_delivery.plain.assign(characters, characters + std::max(0, count));
}

void set_key_repeat(int delay_frames, int period_frames) {
    key_delivery::g_delivery.delay_frames = delay_frames;
    key_delivery::g_delivery.period_frames = period_frames;
}

void hold_key(int holder, std::uint8_t character, bool down) {
    using key_delivery::Source;
    if (!down) {
        key_delivery::forget_held(Source::kFrontEnd, holder);
        return;
    }
    key_delivery::follow(Source::kFrontEnd, holder, character, 0);
    key_delivery::deliver(character, 0, false);
}

bool type_key(std::uint8_t character, std::uint8_t scan) {
    return pc::store_key(character, scan);
}

bool key_held(std::uint8_t scan) {
    const auto& held = key_delivery::g_delivery.held;
    return std::any_of(held.begin(), held.end(), [scan](const key_delivery::HeldKey& key) {
        return key.source == key_delivery::Source::kKeyboard && key.scan == scan;
    });
}

}  // namespace tarvelix::hooks
