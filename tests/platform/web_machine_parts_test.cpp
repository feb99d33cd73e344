// The web machine's pure parts, checked natively: the browser's key names read through the
// shared layout, and the canvas pixels made from the colour registers.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/hooks.h"
#include "platform/pc/keyboard_layout.h"
#include "platform/platform.h"
#include "platform/web/web_gamepads.h"
#include "platform/web/web_key_codes.h"
#include "platform/web/web_picture.h"

namespace web_machine {
namespace {

namespace modifier = keyboard_layout::modifier;

// One browser key name with the modifiers in force, and the character and scan code the buffer
// should then get.
struct CodeCase {
    const char* code;
    keyboard_layout::Modifiers mod;
    std::uint8_t character;
    std::uint8_t scan;
};

// googletest finds this by argument-dependent lookup, so it must stay in CodeCase's namespace;
// otherwise a failing case is printed as raw bytes.
void PrintTo(const CodeCase& c, std::ostream* os) {
    *os << c.code << "/" << c.mod;
}

class BrowserKey : public ::testing::TestWithParam<CodeCase> {};

// Goes the way of a real key press: the name gives a position, and the layout turns position and
// modifiers into a key. The names stand for places on the keyboard, not for characters, which is
// why "Minus" gives '+' and "Slash" gives '-'.
TEST_P(BrowserKey, StoresTheLayoutsKey) {
    const CodeCase& c = GetParam();
    const keyboard_layout::KeyPosition position = position_of_code(c.code);
    // 0 means the name is unknown; there is then no position to ask the layout about, so the test
    // stops here.
    ASSERT_NE(position, 0) << c.code;
    const keyboard_layout::KeyDecision decision =
        keyboard_layout::decide_key(position, c.mod, false);
    // The key is compared only once the decision is to store one; with another action its fields
    // would say nothing about this case.
    ASSERT_EQ(decision.action, keyboard_layout::KeyAction::kStore);
    EXPECT_EQ(decision.key.character, c.character);
    EXPECT_EQ(decision.key.scan, c.scan);
}

// The eight worms' keys at their places, then keys whose names or places differ most
// between layouts, and the keypad with and without Num Lock.
INSTANTIATE_TEST_SUITE_P(
    Names, BrowserKey,
    ::testing::Values(CodeCase{"KeyQ", 0, 'q', 0x10}, CodeCase{"KeyW", 0, 'w', 0x11},
                      CodeCase{"KeyZ", 0, 'z', 0x2C}, CodeCase{"KeyX", 0, 'x', 0x2D},
                      CodeCase{"KeyC", 0, 'c', 0x2E}, CodeCase{"KeyV", 0, 'v', 0x2F},
                      CodeCase{"KeyN", 0, 'n', 0x31}, CodeCase{"KeyM", 0, 'm', 0x32},
                      CodeCase{"KeyK", 0, 'k', 0x25}, CodeCase{"KeyL", 0, 'l', 0x26},
                      CodeCase{"Quote", 0, 132, 0x28}, CodeCase{"Backslash", 0, '\'', 0x2B},
                      CodeCase{"Digit1", 0, '1', 0x02}, CodeCase{"Digit2", 0, '2', 0x03},
                      CodeCase{"Digit8", 0, '8', 0x09}, CodeCase{"Digit9", 0, '9', 0x0A},
                      CodeCase{"KeyQ", modifier::kShift, 'Q', 0x10},
                      CodeCase{"KeyQ", modifier::kCapsLock, 'Q', 0x10},
                      CodeCase{"Escape", 0, 27, 0x01}, CodeCase{"Enter", 0, 13, 0x1C},
                      CodeCase{"Backquote", 0, 21, 0x29}, CodeCase{"Semicolon", 0, 148, 0x27},
                      CodeCase{"BracketLeft", 0, 134, 0x1A}, CodeCase{"Minus", 0, '+', 0x0C},
                      CodeCase{"Slash", 0, '-', 0x35}, CodeCase{"IntlBackslash", 0, '<', 0x56},
                      CodeCase{"Digit2", modifier::kRightAlt, '@', 0x03},
                      CodeCase{"Space", 0, ' ', 0x39}, CodeCase{"ArrowLeft", 0, 224, 0x4B},
                      CodeCase{"F11", 0, 0, 0x85}, CodeCase{"NumpadEnter", 0, 13, 0xE0},
                      CodeCase{"Numpad5", modifier::kNumLock, '5', 0x4C},
                      CodeCase{"Numpad5", 0, 0, 0x4C},
                      CodeCase{"NumpadDecimal", modifier::kNumLock, ',', 0x53}));

TEST(BrowserKeyNames, PauseIsTheFrontEndsNotTheBuffers) {
    // Pause does have a position; what differs is the action, which keeps it out of the buffer.
    EXPECT_EQ(keyboard_layout::decide_key(position_of_code("Pause"), 0, false).action,
              keyboard_layout::KeyAction::kPauseKey);
}

TEST(BrowserKeyNames, ModifiersAndUnknownNamesHaveNoPosition) {
    // Names must match whole and in their exact case: "keyq" differs from "KeyQ" in case alone,
    // "Key" is too short and "KeyQQ" too long. The empty name must find nothing either.
    for (const char* code :
         {"ShiftLeft", "ControlRight", "AltRight", "CapsLock", "keyq", "Key", "KeyQQ", ""}) {
        EXPECT_EQ(position_of_code(code), 0) << '"' << code << '"';
    }
}

// A name listed twice, or under a position the layout does not know, would lose a key.
TEST(BrowserKeyNames, EachNameIsListedOnceAndGivesAKey) {
    // Holds strings, not pointers, so two entries with the same text count as one name wherever
    // the text is stored.
    std::set<std::string> seen;
    for (std::size_t i = 0; i < kKeyCodeNameCount; ++i) {
        const KeyCodeName& name = kKeyCodeNames[i];
        EXPECT_TRUE(seen.insert(name.code).second) << name.code << " listed twice";
        // Not being ignored is enough here: Pause is a valid entry though its action is not
        // kStore.
        EXPECT_NE(keyboard_layout::decide_key(name.position, 0, false).action,
                  keyboard_layout::KeyAction::kIgnore)
            << name.code;
    }
}

// Six bits become eight by repeating the top two at the bottom, v << 2 | v >> 4, so 63 reaches
// full 255: 32 gives 130, 62 gives 251 and 31 gives 125. The fourth byte of each pixel is the
// opacity, 255 for black entry 0 as well.
TEST(CanvasPixels, RegistersAreWidenedAndOpaque) {
    std::array<std::uint8_t, platform::kPaletteBytes> registers{};
    const std::uint8_t entry1[3] = {63, 0, 32};
    const std::uint8_t entry255[3] = {1, 62, 31};
    // Each entry takes three bytes, so entry 1 starts at 3 and entry 255 fills the last three of
    // the 768.
    std::copy(entry1, entry1 + 3, registers.begin() + 3);
    std::copy(entry255, entry255 + 3, registers.begin() + 3 * 255);
    const std::uint8_t indices[] = {1, 0, 255, 1};
    std::array<std::uint8_t, 16> rgba{};
    indices_to_rgba(indices, 4, registers.data(), rgba.data());
    const std::array<std::uint8_t, 16> expected = {255, 0,   130, 255, 0,   0, 0,   255,
                                                   4,   251, 125, 255, 255, 0, 130, 255};
    EXPECT_EQ(rgba, expected);
}

// A small picture that changes between updates, and what the canvas then holds.
class ShownPictureUpdate : public ::testing::Test {
  protected:
    static constexpr int kWidth = 40;
    static constexpr int kHeight = 20;

    ShownPictureUpdate() {
        // The remainder keeps each register within six bits while neighbouring entries still
        // differ.
        for (int i = 0; i < platform::kPaletteBytes; ++i) registers_[i] = (i * 7) % 64;
        for (int i = 0; i < kWidth * kHeight; ++i) picture_[i] = static_cast<std::uint8_t>(i);
        // The first update happens here, so an update() in a test body is the second one and is
        // compared with this picture.
        update();
    }

    void update(int enlarge_x = 1, int enlarge_y = 1) {
        update_shown_picture(picture_.data(), kWidth, kHeight, registers_.data(), enlarge_x,
                             enlarge_y, &shown_);
    }

    // The rectangles converted, as x, y, width, height.
    std::vector<std::array<int, 4>> changed() const {
        std::vector<std::array<int, 4>> rects;
        for (const PictureRect& rect : shown_.changed)
            rects.push_back({rect.x, rect.y, rect.width, rect.height});
        return rects;
    }

    // The canvas must hold the whole picture converted afresh and enlarged, whatever was
    // skipped: each pixel's colour in its enlarge_x x enlarge_y block.
    void expect_whole_picture_shown(int enlarge_x = 1, int enlarge_y = 1) const {
        std::vector<std::uint8_t> plain(4 * kWidth * kHeight);
        indices_to_rgba(picture_.data(), kWidth * kHeight, registers_.data(), plain.data());
        const int sharp_width = kWidth * enlarge_x;
        std::vector<std::uint8_t> expected(plain.size() * enlarge_x * enlarge_y);
        for (int y = 0; y < kHeight * enlarge_y; ++y) {
            for (int x = 0; x < sharp_width; ++x) {
                const std::size_t from = 4 * ((y / enlarge_y) * kWidth + x / enlarge_x);
                std::copy_n(plain.begin() + from, 4, expected.begin() + 4 * (y * sharp_width + x));
            }
        }
        EXPECT_EQ(shown_.rgba, expected);
    }

    std::array<std::uint8_t, platform::kPaletteBytes> registers_{};
    std::array<std::uint8_t, kWidth * kHeight> picture_{};
    // Kept from one update to the next: an update needs what was shown before to tell which rows
    // changed.
    ShownPicture shown_;
};

TEST_F(ShownPictureUpdate, FirstPictureIsConvertedWhole) {
    EXPECT_EQ(changed(), (std::vector<std::array<int, 4>>{{0, 0, kWidth, kHeight}}));
    expect_whole_picture_shown();
}

TEST_F(ShownPictureUpdate, UnchangedPictureConvertsNothing) {
    update();
    // The run list describes the latest update only; the {0, 20} of the first one must be gone.
    EXPECT_TRUE(changed().empty());
    expect_whole_picture_shown();
}

// Rows closer than the gap share a rectangle spanning the columns that changed in any of
// them; the pixels compared eight at a time and one by one at either end of a row.
TEST_F(ShownPictureUpdate, ChangedPixelsAreConvertedInRectanglesRoundThem) {
    picture_[2 * kWidth + 39] = 200;  // row 2, its last pixel
    picture_[5 * kWidth + 9] = 201;   // row 5: closer than the gap, one rectangle with row 2
    picture_[5 * kWidth + 17] = 201;
    picture_[10 * kWidth + 1] = 202;  // row 10: a rectangle of its own
    picture_[19 * kWidth + 0] = 203;  // the last row's first pixel and a middle one
    picture_[19 * kWidth + 20] = 204;
    update();
    EXPECT_EQ(changed(),
              (std::vector<std::array<int, 4>>{{9, 2, 31, 4}, {1, 10, 1, 1}, {0, 19, 21, 1}}));
    expect_whole_picture_shown();
}

TEST_F(ShownPictureUpdate, ChangedRegistersConvertEverything) {
    registers_[3 * 200] = 1;  // an entry the picture uses once only
    update();
    EXPECT_EQ(changed(), (std::vector<std::array<int, 4>>{{0, 0, kWidth, kHeight}}));
    expect_whole_picture_shown();
}

// An enlargement converts everything once, then changed pixels fill their whole blocks.
TEST_F(ShownPictureUpdate, EnlargedPixelsFillTheirBlocks) {
    update(3, 2);
    EXPECT_EQ(changed(), (std::vector<std::array<int, 4>>{{0, 0, kWidth, kHeight}}));
    expect_whole_picture_shown(3, 2);
    picture_[7 * kWidth + 33] = 99;
    update(3, 2);
    EXPECT_EQ(changed(), (std::vector<std::array<int, 4>>{{33, 7, 1, 1}}));
    expect_whole_picture_shown(3, 2);
}

TEST(ShownPicture, ChangedSizeConvertsEverything) {
    std::array<std::uint8_t, platform::kPaletteBytes> registers{};
    registers[3] = 63;
    const std::vector<std::uint8_t> big(6 * 4, 1), small(3 * 2, 1);
    ShownPicture shown;
    update_shown_picture(big.data(), 6, 4, registers.data(), 1, 1, &shown);
    update_shown_picture(small.data(), 3, 2, registers.data(), 1, 1, &shown);
    ASSERT_EQ(shown.changed.size(), 1u);
    EXPECT_EQ(shown.changed[0].height, 2);
    EXPECT_EQ(shown.changed[0].width, 3);
    EXPECT_EQ(shown.rgba.size(), 4u * 3 * 2);
    EXPECT_EQ(shown.rgba[0], 255);
}

// The standard mapping's buttons as the front end's controller code expects them: the d-pad
// and shoulders steer, Start pauses; the triggers are axes.
TEST(GamepadMapping, ButtonsOfTheStandardMapping) {
    using hooks::Button;
    // The position in this list is the browser's button number. Places 6 and 7 only keep the later
    // ones in step: the loop checks those two as axes and does not read their entries.
    const Button expected[] = {Button::kA,
                               Button::kB,
                               Button::kX,
                               Button::kY,
                               Button::kLeftShoulder,
                               Button::kRightShoulder,
                               Button::kOther,
                               Button::kOther,
                               Button::kBack,
                               Button::kStart,
                               Button::kLeftStick,
                               Button::kRightStick,
                               Button::kDpadUp,
                               Button::kDpadDown,
                               Button::kDpadLeft,
                               Button::kDpadRight,
                               Button::kGuide,
                               Button::kOther};
    // Runs one past the standard mapping's last button, 16, to show that a further button gives
    // kOther instead of failing.
    for (int index = 0; index < 18; ++index) {
        const GamepadPart part = part_of_button(index);
        if (index == 6 || index == 7) {
            EXPECT_TRUE(part.is_axis) << index;
            EXPECT_EQ(part.axis,
                      index == 6 ? hooks::Axis::kLeftTrigger : hooks::Axis::kRightTrigger);
            continue;
        }
        EXPECT_FALSE(part.is_axis) << index;
        EXPECT_EQ(part.button, expected[index]) << index;
    }
    EXPECT_FALSE(part_of_button(-1).is_axis);
    EXPECT_EQ(part_of_button(-1).button, Button::kOther);
}

TEST(GamepadMapping, SticksAreTheFourAxes) {
    const hooks::Axis expected[] = {hooks::Axis::kLeftX, hooks::Axis::kLeftY, hooks::Axis::kRightX,
                                    hooks::Axis::kRightY};
    for (int index = 0; index < 4; ++index) {
        // Starts as an axis that is not among the four expected, so a call that returns true
        // without setting it is noticed.
        hooks::Axis axis = hooks::Axis::kLeftTrigger;
        ASSERT_TRUE(axis_of(index, &axis)) << index;
        EXPECT_EQ(axis, expected[index]) << index;
    }
    hooks::Axis axis;
    // Only the return value counts for a number out of range; axis has no value here and is not
    // read.
    EXPECT_FALSE(axis_of(4, &axis));
    EXPECT_FALSE(axis_of(-1, &axis));
}

// Values are scaled by 32767 and rounded: 0.5 gives 16383.5 and so 16384, -0.25 gives -8191.75 and
// so -8192. Values beyond the range stop at the 16-bit limits, which is why -3.0 reaches -32768
// but -1.0 only -32767. NaN gives 0; it needs a case of its own, since comparisons with it are
// false and its conversion to an integer is undefined.
TEST(GamepadMapping, AxisValuesOnTheHooksScale) {
    const struct {
        double value;
        int expected;
    } cases[] = {{0.0, 0},          {1.0, 32767},       {-1.0, -32767}, {0.5, 16384},
                 {-0.25, -8192},    {3.0, 32767},       {-3.0, -32768}, {NAN, 0},
                 {INFINITY, 32767}, {-INFINITY, -32768}};
    for (const auto& c : cases) EXPECT_EQ(axis_value(c.value), c.expected) << c.value;
}

}  // namespace
}  // namespace web_machine
