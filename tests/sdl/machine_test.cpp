// The SDL machine itself on SDL's dummy video driver (chosen by SDL_VIDEODRIVER, so it
// counts as a display): the window, keys from window events into the BIOS buffer, the
// machine's own keys, and the end of the program through Escape. Tests that end the
// program or look for a missing display run in a child process of their own.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/pc/pc.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_pacing.h"

namespace {

constexpr int kEndedByEscape = 3;  // a child's exit status: Escape was in slot 0 each time

void use_dummy_display() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
}

SDL_Window* tarvelix_window() {
    for (Uint32 id = 1; id < 16; ++id) {
        SDL_Window* window = SDL_GetWindowFromID(id);
        if (window != nullptr && std::strcmp(SDL_GetWindowTitle(window), "Tarvelix 32") == 0) {
            return window;
        }
    }
    return nullptr;
}

void press(SDL_Scancode code, Uint16 mod = 0, bool repeat = false) {
    SDL_Event event = {};
    event.type = SDL_KEYDOWN;
    event.key.keysym.scancode = code;
    event.key.keysym.mod = mod;
    event.key.repeat = repeat ? 1 : 0;
    event.key.state = SDL_PRESSED;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

void push_event(Uint32 type) {
    SDL_Event event = {};
    event.type = type;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

// The buffer as the game empties it: zero slots, the tail on the first slot.
void flush(std::uint8_t* area) {
    std::memset(area + platform::kKeyboardBuffer, 0, 2 * platform::kKeyboardSlots);
    area[platform::kKeyboardTail] = platform::kKeyboardBuffer;
    area[platform::kKeyboardTail + 1] = 0;
}

int tail(const std::uint8_t* area) {
    return area[platform::kKeyboardTail] | area[platform::kKeyboardTail + 1] << 8;
}

// Lets bios_data_area look for events again (it looks at most once a millisecond).
void wait_past_event_look_interval() {
    sdl_machine::sleep_until(sdl_machine::monotonic_ns() + 2000000);
}

class SdlMachine : public ::testing::Test {
  protected:
    void SetUp() override {
        use_dummy_display();
        pc::reset();
        ASSERT_EQ(platform::vbe_set_mode(platform::kMode640x480), platform::kVbeSuccess);
        flush(platform::bios_data_area());
    }
    void TearDown() override { platform::vga_set_mode(platform::kTextMode); }
};

TEST_F(SdlMachine, ModeSetOpensOneTitledWindowSizedForTheMode) {
    SDL_Window* window = tarvelix_window();
    ASSERT_NE(window, nullptr);
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    // The dummy display is 1024 x 768: 320 x 200 shown at 4:3 fits twice, 640 x 400 once.
    const struct {
        std::uint16_t mode;
        int width;
        int height;
    } cases[] = {{platform::kMode320x200, 640, 480},
                 {platform::kMode640x400, 640, 480},
                 {platform::kMode800x600, 800, 600}};
    for (const auto& c : cases) {
        ASSERT_EQ(platform::vbe_set_mode(c.mode), platform::kVbeSuccess) << c.mode;
        EXPECT_EQ(tarvelix_window(), window) << "the same window, resized";
        SDL_GetWindowSize(window, &width, &height);
        EXPECT_EQ(width, c.width) << c.mode;
        EXPECT_EQ(height, c.height) << c.mode;
        EXPECT_EQ(pc::current_mode(), c.mode);
    }
}

TEST_F(SdlMachine, UnknownModeFailsAndKeepsTheMode) {
    EXPECT_NE(platform::vbe_set_mode(0x102), platform::kVbeSuccess);
    EXPECT_EQ(pc::current_mode(), platform::kMode640x480);
    EXPECT_NE(tarvelix_window(), nullptr);
}

TEST_F(SdlMachine, TextModeClosesTheWindow) {
    platform::vga_set_mode(platform::kTextMode);
    EXPECT_EQ(tarvelix_window(), nullptr);
    EXPECT_FALSE(pc::in_graphics_mode());
}

TEST_F(SdlMachine, KeyPressesAndRepeatsReachTheBufferInOrder) {
    press(SDL_SCANCODE_Q);
    press(SDL_SCANCODE_Q, 0, true);
    press(SDL_SCANCODE_W, KMOD_LSHIFT);
    press(SDL_SCANCODE_APOSTROPHE);
    press(SDL_SCANCODE_LSHIFT, KMOD_LSHIFT);  // a modifier alone stores nothing
    platform::frame_complete();
    const std::uint8_t* area = platform::bios_data_area();
    const std::uint8_t expected[] = {'q', 0x10, 'q', 0x10, 'W', 0x11, 132, 0x28, 0, 0};
    EXPECT_EQ(std::memcmp(area + platform::kKeyboardBuffer, expected, sizeof expected), 0);
    EXPECT_EQ(tail(area), platform::kKeyboardBuffer + 8);
}

TEST_F(SdlMachine, FullBufferDropsFurtherKeys) {
    for (int i = 0; i < 20; ++i) press(SDL_SCANCODE_Z);
    platform::frame_complete();
    const std::uint8_t* area = platform::bios_data_area();
    // Head and tail on the first slot: 15 keys fit, the 16th slot stays free.
    for (int slot = 0; slot < 15; ++slot)
        EXPECT_EQ(area[platform::kKeyboardBuffer + 2 * slot], 'z');
    EXPECT_EQ(area[platform::kKeyboardBuffer + 30], 0);
}

TEST_F(SdlMachine, KeyReadThenFlushedAtOnceIsNotLost) {
    wait_past_event_look_interval();
    press(SDL_SCANCODE_C);
    std::uint8_t* area = platform::bios_data_area();  // the game's read
    EXPECT_EQ(area[platform::kKeyboardBuffer], 'c');
    press(SDL_SCANCODE_V);
    area = platform::bios_data_area();  // the game's flush, right after
    flush(area);
    platform::frame_complete();
    area = platform::bios_data_area();  // the next frame's read
    EXPECT_EQ(area[platform::kKeyboardBuffer], 'v') << "the key typed between read and flush";
}

TEST_F(SdlMachine, ScreenshotKeysSaveAPictureAndNeverReachTheBuffer) {
    char pattern[] = "/tmp/tarvelix-machine-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(pattern), 0);
    pc::video_memory()[0] = 15;
    platform::frame_complete();
    press(SDL_SCANCODE_F12);
    press(SDL_SCANCODE_F5, KMOD_LCTRL);
    press(SDL_SCANCODE_F12, 0, true);  // held: no third picture
    platform::frame_complete();
    struct stat status;
    EXPECT_EQ(stat("tarvelix-000.png", &status), 0);
    EXPECT_EQ(stat("tarvelix-001.png", &status), 0);
    EXPECT_NE(stat("tarvelix-002.png", &status), 0);
    const std::uint8_t* area = platform::bios_data_area();
    EXPECT_EQ(area[platform::kKeyboardBuffer], 0);
    EXPECT_EQ(area[platform::kKeyboardBuffer + 1], 0);
    EXPECT_EQ(tail(area), platform::kKeyboardBuffer);
    ASSERT_EQ(chdir(here), 0);
    std::system((std::string("rm -rf '") + pattern + "'").c_str());
}

TEST_F(SdlMachine, AltEnterSwitchesFullScreenAndNeverReachesTheBuffer) {
    SDL_Window* window = tarvelix_window();
    ASSERT_NE(window, nullptr);
    press(SDL_SCANCODE_RETURN, KMOD_LALT);
    platform::frame_complete();
    EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP,
              static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP));
    press(SDL_SCANCODE_RETURN, KMOD_LALT, true);  // held: no second switch
    press(SDL_SCANCODE_KP_ENTER, KMOD_RALT);
    platform::frame_complete();
    EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN, 0u);
    EXPECT_EQ(tail(platform::bios_data_area()), platform::kKeyboardBuffer);
}

// In a child: after the end was asked for, every look at the buffer finds Escape in the
// first slot with the tail behind it, also after the game flushed it; delay returns early.
void check_escape_after(Uint32 event_type) {
    use_dummy_display();
    if (platform::vbe_set_mode(platform::kMode640x480) != platform::kVbeSuccess) std::exit(1);
    push_event(event_type);
    wait_past_event_look_interval();
    for (int look = 0; look < 3; ++look) {
        std::uint8_t* area = platform::bios_data_area();
        if (area[platform::kKeyboardBuffer] != 27 || area[platform::kKeyboardBuffer + 1] != 1 ||
            tail(area) != platform::kKeyboardBuffer + 2) {
            std::exit(1);
        }
        flush(area);
    }
    const std::int64_t before = sdl_machine::monotonic_ns();
    platform::delay(5000);
    if (sdl_machine::monotonic_ns() - before > 1000000000) std::exit(2);
    std::exit(kEndedByEscape);
}

TEST(SdlMachineEnding, ClosingTheWindowHandsTheGameAnEscape) {
    EXPECT_EXIT(check_escape_after(SDL_QUIT), ::testing::ExitedWithCode(kEndedByEscape), "");
}

TEST(SdlMachineEnding, WindowCloseEventHandsTheGameAnEscape) {
    EXPECT_EXIT(
        {
            use_dummy_display();
            platform::vbe_set_mode(platform::kMode640x480);
            SDL_Event event = {};
            event.type = SDL_WINDOWEVENT;
            event.window.event = SDL_WINDOWEVENT_CLOSE;
            SDL_PushEvent(&event);
            wait_past_event_look_interval();
            std::exit(platform::bios_data_area()[platform::kKeyboardBuffer] == 27 ? kEndedByEscape
                                                                                  : 1);
        },
        ::testing::ExitedWithCode(kEndedByEscape), "");
}

TEST(SdlMachineEnding, SigtermAndCtrlCHandTheGameAnEscape) {
    for (int signal_number : {SIGTERM, SIGINT}) {
        EXPECT_EXIT(
            {
                use_dummy_display();
                platform::vbe_set_mode(platform::kMode640x480);
                raise(signal_number);
                std::exit(platform::bios_data_area()[platform::kKeyboardBuffer] == 27
                              ? kEndedByEscape
                              : 1);
            },
            ::testing::ExitedWithCode(kEndedByEscape), "")
            << signal_number;
    }
}

// Without a display (SDL's invisible fallback driver, not chosen by the user) and with
// standard input not a terminal, the mode set fails and the end is asked for at once.
TEST(SdlMachineWithoutDisplay, ModeSetFailsAndEscapeFollows) {
    EXPECT_EXIT(
        {
            unsetenv("SDL_VIDEODRIVER");
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            if (std::freopen("/dev/null", "r", stdin) == nullptr) std::exit(1);
            if (platform::vbe_set_mode(platform::kMode640x480) == platform::kVbeSuccess) {
                std::exit(1);
            }
            std::exit(platform::bios_data_area()[platform::kKeyboardBuffer] == 27 ? kEndedByEscape
                                                                                  : 1);
        },
        ::testing::ExitedWithCode(kEndedByEscape), "");
}

}  // namespace
