// The machines' hooks for a front end, on the headless machine: plain steering keys, each
// held key's own repeats, the front end's say over keys, keys held back from the front end's
// look at the buffer to the end of the frame, keys held by the front end, the end request
// and holding the machine still. Without a front end keys go in as they come.
#include "platform/pc/key_delivery.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/headless/headless_events.h"
#include "platform/hooks.h"
#include "platform/platform.h"
#include "tarvelix/headless.h"

namespace {

// Presses, repeats and releases keys on the headless machine and checks which characters the
// keyboard buffer then holds, and in which picture. Keys come in as the keyboard's (press_key,
// key_down) or as the front end's own (hold_key, type_key); with a front end installed, the
// keyboard's keys pass through record_event, which keeps the events here and answers whether the
// key may go in. Repeats are counted in completed pictures, so tests move time on with
// frame_complete and empty the buffer after each picture. The last tests use tick and picture
// callbacks to watch a machine that is held or in fast forward.
std::vector<hooks::Event> g_events;
// What record_event answers. While it is false the events are still recorded, but their keys do
// not reach the buffer.
bool g_let_keys_through = true;

bool record_event(const hooks::Event& event) {
    g_events.push_back(event);
    return g_let_keys_through;
}

// The characters in the buffer up to the tail, then the buffer emptied as the game empties
// it: what one keyboard read of the game finds.
std::vector<std::uint8_t> read_and_flush() {
    std::uint8_t* area = platform::bios_data_area();
    const int tail = area[platform::kKeyboardTail] | area[platform::kKeyboardTail + 1] << 8;
    std::vector<std::uint8_t> keys;
    // Starts at the first slot and not at the head, and steps over the scan code in the second
    // byte. This works only while the tail has not wrapped, which holds as long as the tests flush
    // before the buffer fills.
    for (int slot = platform::kKeyboardBuffer; slot < tail; slot += 2) keys.push_back(area[slot]);
    std::memset(area + platform::kKeyboardBuffer, 0, 2 * platform::kKeyboardSlots);
    area[platform::kKeyboardTail] = platform::kKeyboardBuffer;
    // The start of the buffer, 0x1E, fits in the low byte, so the high byte is zero.
    area[platform::kKeyboardTail + 1] = 0;
    return keys;
}

using Keys = std::vector<std::uint8_t>;

class KeyDelivery : public ::testing::Test {
  protected:
    void SetUp() override {
        tarvelix::headless::reset();
        g_events.clear();
        g_let_keys_through = true;
    }
    // Some tests leave callbacks that refer to their own local variables, so the machine is reset
    // before anything else can run it.
    void TearDown() override { tarvelix::headless::reset(); }

    // Sets on_event alone. A test that wants ticks or pictures adds its callbacks through
    // tarvelix::headless.
    static void install_front_end() {
        hooks::FrontEnd front_end;
        front_end.on_event = record_event;
        hooks::install(front_end);
    }
    static void steer_with(const char* plain) {
        // The conversion to unsigned bytes turns '\x84' into 132 whether or not char is signed.
        std::vector<std::uint8_t> keys(plain, plain + std::strlen(plain));
        hooks::deliver_plain(keys.data(), static_cast<int>(keys.size()));
    }
    // Which of `pictures` pictures (1 the first after now) give key reads with the character.
    static std::vector<int> pictures_with(std::uint8_t character, int pictures) {
        std::vector<int> found;
        for (int picture = 1; picture <= pictures; ++picture) {
            platform::frame_complete();
            // Flushing after each picture ties a key to the picture that brought it and keeps the
            // buffer from filling. Other characters are thrown away, and a character found twice
            // lists its picture twice.
            for (const std::uint8_t key : read_and_flush()) {
                if (key == character) found.push_back(picture);
            }
        }
        return found;
    }
};

TEST_F(KeyDelivery, WithoutFrontEndEveryKeyAndRepeatIsStoredAsItComes) {
    key_delivery::key_down({7, 'Q', 'q', 0x10, false});
    // The last field marks a repeat sent by the desktop. Without a front end it is stored just
    // like a press.
    key_delivery::key_down({7, 'Q', 'q', 0x10, true});
    key_delivery::key_down({8, '!', '1', 0x02, false});
    EXPECT_EQ(read_and_flush(), (Keys{'Q', 'Q', '!'}));
    EXPECT_TRUE(pictures_with('Q', 40).empty()) << "no repeats of the machine's own";
}

TEST_F(KeyDelivery, SteeringKeysGoInPlainWhateverTheModifiers) {
    install_front_end();
    steer_with("qw1'\x84");
    const struct {
        std::uint8_t character;  // with the modifiers in force
        std::uint8_t plain;
        std::uint8_t stored;
    } cases[] = {
        {'Q', 'q', 'q'},    // Shift or Caps Lock
        {17, 'q', 'q'},     // Ctrl
        {0, 'w', 'w'},      // left Alt
        {'!', '1', '1'},    // Shift on a digit
        {142, 132, 132},    // capital a with diaeresis
        {'*', '\'', '\''},  // Shift on the apostrophe key
        {'E', 'e', 'E'},    // not a steering key: as the layout gives it
        {'@', 0, '@'},      // no plain character
    };
    int key = 0;
    for (const auto& c : cases) {
        // The keys are not released between cases, so each case takes a new key number to count as
        // a fresh press.
        tarvelix::headless::press_key(++key, c.character, c.plain, 0x10);
        EXPECT_EQ(read_and_flush(), Keys{c.stored}) << int(c.character);
    }
}

TEST_F(KeyDelivery, HeldSteeringKeyRepeatsOnTheMachinesScheduleOnly) {
    install_front_end();
    steer_with("q");
    hooks::set_key_repeat(11, 4);
    tarvelix::headless::press_key(1, 'q', 'q', 0x10);
    EXPECT_EQ(read_and_flush(), Keys{'q'}) << "the press itself, at once";
    key_delivery::key_down({1, 'q', 'q', 0x10, true});  // the desktop's repeat
    // The first repeat comes 11 pictures after the press and the next ones 4 apart; 31 would be
    // past the 30 looked at. The desktop's repeat would have shown up as picture 1, so it was
    // dropped.
    EXPECT_EQ(pictures_with('q', 30), (std::vector<int>{11, 15, 19, 23, 27}));
    tarvelix::headless::release_key(1);
    EXPECT_TRUE(pictures_with('q', 30).empty());
}

TEST_F(KeyDelivery, DelayZeroRepeatsAtTheFirstPicture) {
    install_front_end();
    steer_with("q");
    hooks::set_key_repeat(0, 3);
    tarvelix::headless::press_key(1, 'q', 'q', 0x10);
    read_and_flush();
    // The press itself has already been read, so with no delay the repeats fall on 1, 1 + 3 and 4
    // + 3; the next, 10, is past the eighth picture.
    EXPECT_EQ(pictures_with('q', 8), (std::vector<int>{1, 4, 7}));
}

TEST_F(KeyDelivery, TapGivesOneKeyAndOtherKeysKeepTheDesktopsRepeats) {
    install_front_end();
    steer_with("q");
    hooks::set_key_repeat(11, 4);
    tarvelix::headless::press_key(1, 'q', 'q', 0x10);
    platform::frame_complete();
    // Let go after one picture, long before the eleventh, so the schedule never gets to a repeat.
    tarvelix::headless::release_key(1);
    key_delivery::key_down({2, 'e', 'e', 0x12, false});
    // 'e' is not in the steering list, so the desktop's repeat goes in and the machine adds none
    // of its own.
    key_delivery::key_down({2, 'e', 'e', 0x12, true});
    EXPECT_EQ(read_and_flush(), (Keys{'q', 'e', 'e'}));
    EXPECT_TRUE(pictures_with('q', 30).empty());
    EXPECT_TRUE(pictures_with('e', 30).empty());
}

TEST_F(KeyDelivery, EightHeldKeysRepeatEachOnItsOwnSchedule) {
    install_front_end();
    const char* keys = "qzcnk1'8";
    steer_with(keys);
    hooks::set_key_repeat(2, 3);
    // Key k is pressed after k pictures; key 3 is let go after picture 6.
    std::vector<std::vector<int>> seen(8);
    for (int picture = 0; picture <= 12; ++picture) {
        // The press comes before this round's read, so key k is first seen in round k itself, and
        // its repeats follow at k + 2, k + 5 and so on.
        if (picture < 8) tarvelix::headless::press_key(picture, keys[picture], keys[picture], 0);
        if (picture == 7) tarvelix::headless::release_key(3);
        for (const std::uint8_t key : read_and_flush()) {
            // The place of the character in the list is its key number. This needs eight different
            // characters in the list and no others in the buffer, as strchr would give null for a
            // stranger.
            seen[std::strchr(keys, key) - keys].push_back(picture);
        }
        platform::frame_complete();
    }
    for (int k = 0; k < 8; ++k) {
        std::vector<int> expected;
        // Builds the press, then the first repeat 2 later, then steps of 3: key 0 gives 0, 2, 5,
        // 8, 11. Key 3 gives only 3 and 5, since its next repeat at 8 falls after the release.
        for (int picture = k; picture <= 12; picture = picture == k ? k + 2 : picture + 3) {
            if (k == 3 && picture >= 7) break;
            expected.push_back(picture);
        }
        EXPECT_EQ(seen[k], expected) << "key " << keys[k];
    }
}

TEST_F(KeyDelivery, FrontEndSeesEveryKeyAndDropsThoseItRefuses) {
    install_front_end();
    steer_with("x");
    hooks::set_key_repeat(1, 1);
    g_let_keys_through = false;
    tarvelix::headless::press_key(1, 'X', 'x', 0x2D);
    // The refused press still counts as held, so this picture brings a repeat, which is offered to
    // the front end and refused as well.
    platform::frame_complete();
    EXPECT_TRUE(read_and_flush().empty());
    ASSERT_EQ(g_events.size(), 2u);
    EXPECT_EQ(g_events[0].kind, hooks::EventKind::kKey);
    // The front end is given the plain 'x' and not the 'X' that was pressed, so the steering rule
    // is applied before it is asked.
    EXPECT_EQ(g_events[0].character, 'x');
    EXPECT_EQ(g_events[0].scan, 0x2D);
    EXPECT_FALSE(g_events[0].repeat);
    EXPECT_TRUE(g_events[1].repeat);
    EXPECT_TRUE(hooks::type_key('z', 0x2C)) << "typing goes past the front end";
    EXPECT_EQ(read_and_flush(), Keys{'z'});
}

TEST_F(KeyDelivery, KeysAfterTheLookAtTheBufferWaitForTheEndOfTheFrame) {
    install_front_end();
    tarvelix::headless::press_key(1, 'a', 'a', 0x1E);
    // From here on new keys wait outside the buffer, so 'b' is missing from both of the next
    // reads.
    hooks::take_input_now();
    tarvelix::headless::press_key(2, 'b', 'b', 0x30);
    EXPECT_EQ(read_and_flush(), Keys{'a'}) << "the read finds what was there at the look";
    EXPECT_TRUE(read_and_flush().empty());
    platform::frame_complete();
    EXPECT_EQ(read_and_flush(), Keys{'b'});
    hooks::take_input_now();
    tarvelix::headless::press_key(3, 'c', 'c', 0x2E);
    platform::delay(10);
    EXPECT_EQ(read_and_flush(), Keys{'c'}) << "a delay ends the wait too";
}

TEST_F(KeyDelivery, KeysHeldByTheFrontEndRepeatUntilLetGo) {
    install_front_end();
    hooks::set_key_repeat(2, 2);
    // 'v' is in no steering list, yet it repeats by the machine's schedule because the front end
    // holds it.
    hooks::hold_key(5, 'v', true);
    EXPECT_EQ(read_and_flush(), Keys{'v'});
    tarvelix::headless::send_event([] {
        hooks::Event event;
        event.kind = hooks::EventKind::kFocusLost;
        return event;
    }());
    // The repeats follow the set delay of 2 and period of 2; the next one, 6, is past the fifth
    // picture.
    EXPECT_EQ(pictures_with('v', 5), (std::vector<int>{2, 4})) << "focus does not let it go";
    hooks::hold_key(5, 'v', false);
    EXPECT_TRUE(pictures_with('v', 5).empty());
}

TEST_F(KeyDelivery, LossOfFocusLetsTheKeyboardsKeysGo) {
    install_front_end();
    steer_with("q");
    hooks::set_key_repeat(1, 1);
    tarvelix::headless::press_key(1, 'q', 'q', 0x10);
    read_and_flush();
    hooks::Event lost;
    lost.kind = hooks::EventKind::kFocusLost;
    tarvelix::headless::send_event(lost);
    // With a delay and a period of 1, a key still held would show up in all five pictures.
    EXPECT_TRUE(pictures_with('q', 5).empty());
    // Stops the test here if nothing was recorded, since back() on an empty vector is undefined.
    ASSERT_FALSE(g_events.empty());
    EXPECT_EQ(g_events.back().kind, hooks::EventKind::kFocusLost);
}

TEST_F(KeyDelivery, EndRequestPutsEscapeAloneAndCutsDelaysShort) {
    install_front_end();
    tarvelix::headless::press_key(1, 'q', 'q', 0x10);
    hooks::request_end();
    std::uint8_t* area = platform::bios_data_area();
    // Escape, character 27 with scan code 1, has taken the first slot from the 'q' pressed before,
    // and the tail stands one slot on.
    EXPECT_EQ(area[platform::kKeyboardBuffer], 27);
    EXPECT_EQ(area[platform::kKeyboardBuffer + 1], 1);
    EXPECT_EQ(area[platform::kKeyboardTail], platform::kKeyboardBuffer + 2);
    // This read leaves the buffer empty, so the Escape found by the next one must have been put
    // there again.
    read_and_flush();
    EXPECT_EQ(read_and_flush(), Keys{27}) << "every later look finds it again";
    const std::uint64_t before = tarvelix::headless::now_ms();
    platform::delay(2000);
    EXPECT_EQ(tarvelix::headless::now_ms(), before);
}

TEST_F(KeyDelivery, HeldMachineStandsStillWithTicksUntilLetGo) {
    install_front_end();
    steer_with("q");
    hooks::set_key_repeat(1, 1);
    tarvelix::headless::press_key(1, 'q', 'q', 0x10);
    read_and_flush();
    int ticks = 0;
    tarvelix::headless::on_tick([&] {
        ++ticks;
        // frame_complete does not return while the machine is held, so only a callback run from
        // inside it can let go. Without this line the test would hang.
        if (ticks == 50) hooks::set_held(false);
    });
    hooks::set_held(true);
    platform::frame_complete();
    EXPECT_EQ(ticks, 51) << "50 while held, then the picture's own";
    EXPECT_EQ(tarvelix::headless::frames_completed(), 1u);
    EXPECT_EQ(read_and_flush(), Keys{'q'}) << "one repeat for the one picture, none while held";

    // Starting again from 0 lets the same callback release the second hold at its fiftieth tick.
    ticks = 0;
    hooks::set_held(true);
    platform::delay(1000);
    EXPECT_EQ(tarvelix::headless::now_ms(), 1000u) << "the time held does not count";
    // 50 ticks while held, then the 70 that belong to a delay of one second.
    EXPECT_EQ(ticks, 50 + 70);
}

TEST_F(KeyDelivery, EndRequestLetsAHeldMachineGo) {
    install_front_end();
    int ticks = 0;
    tarvelix::headless::on_tick([&] {
        // Nothing calls set_held(false) in this test, so the end request alone has to get
        // frame_complete to return.
        if (++ticks == 3) hooks::request_end();
    });
    hooks::set_held(true);
    platform::frame_complete();
    EXPECT_TRUE(tarvelix::headless::end_requested());
    // The hold itself stays set; the end request overrides it without clearing it.
    EXPECT_TRUE(tarvelix::headless::held());
}

TEST_F(KeyDelivery, KeyHeldFromThePressToTheReleaseOrTheLossOfFocus) {
    install_front_end();
    EXPECT_FALSE(hooks::key_held(0x0E));
    tarvelix::headless::press_key(1, 8, 8, 0x0E);
    tarvelix::headless::press_key(2, 'q', 'q', 0x10);
    // Asked by scan code, not by the key number given to press_key.
    EXPECT_TRUE(hooks::key_held(0x0E));
    tarvelix::headless::release_key(1);
    EXPECT_FALSE(hooks::key_held(0x0E));
    EXPECT_TRUE(hooks::key_held(0x10)) << "each key on its own";
    hooks::Event lost;
    lost.kind = hooks::EventKind::kFocusLost;
    tarvelix::headless::send_event(lost);
    EXPECT_FALSE(hooks::key_held(0x10));
    hooks::hold_key(1, 'q', true);
    EXPECT_FALSE(hooks::key_held(0x10)) << "a controller's key is not the keyboard's";
}

TEST_F(KeyDelivery, FastForwardShowsNothingPacesNothingAndIsHeardNot) {
    install_front_end();
    steer_with("q");
    hooks::set_key_repeat(1, 1);
    tarvelix::headless::press_key(1, 'q', 'q', 0x10);
    read_and_flush();
    int ticks = 0, observed = 0;
    tarvelix::headless::on_tick([&] { ++ticks; });
    tarvelix::headless::on_frame_complete([&] { ++observed; });
    const std::int16_t sample = 100;
    hooks::set_fast_forward(true);
    // No callback here lets go, so the calls below return only because fast forward passes over
    // the hold.
    hooks::set_held(true);
    // Dropped and not put off: it is still missing from sounds() after both a picture and a delay.
    hooks::play_sound(&sample, 1);
    platform::frame_complete();
    platform::delay(1000);
    hooks::set_fast_forward(false);
    hooks::set_held(false);
    EXPECT_EQ(tarvelix::headless::frames_completed(), 1u) << "the picture counts";
    EXPECT_EQ(tarvelix::headless::now_ms(), 1000u) << "the delay's time counts";
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(observed, 0);
    // 'q' is still down with a delay and a period of 1, so an ordinary picture would have brought
    // a repeat.
    EXPECT_TRUE(read_and_flush().empty()) << "no repeats";
    EXPECT_TRUE(tarvelix::headless::sounds().empty());
    // With fast forward and the hold both off, one picture again gives one tick and one call of
    // the observer.
    platform::frame_complete();
    EXPECT_EQ(observed, 1) << "once off, as ever";
    EXPECT_EQ(ticks, 1);
}

}  // namespace
