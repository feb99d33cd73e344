// The hooks every machine offers a front end that runs around the program: the events of the
// keyboard, the controllers and the window, how keys are delivered into the BIOS keyboard
// buffer, holding the machine still, the end request, and what the window shows besides the
// picture, the overlay that a front end lays over the picture, and the sound it plays.
// Machine-neutral: keys, characters, frames, controllers, pixels and samples, no type of a
// machine's library. Until a front end installs itself the machine behaves as the plain PC
// of platform.h, and none of these settings is in force.
//
// install, deliver_plain, set_key_repeat, hold_key, type_key and key_held are the machines'
// shared key delivery (pc/key_delivery.cpp), which also turns each machine's key presses and
// pictures into deliveries (pc/key_delivery.h); take_input_now, set_held, keep_picture,
// set_fast_forward, request_end and play_sound are the machines' shared rules
// (pc/machine_rules.cpp); each machine defines the rest.
#pragma once

#include <cstdint>

namespace tarvelix::hooks {

// The rate at which a front end's tick comes: once per frame period of the VESA modes.
constexpr int kTicksPerSecond = 70;

// What happened, as the machine reports it to the front end.
enum class EventKind {
    kKey,                // a key press (or a repeat of a held one) bound for the BIOS buffer
    kPauseKey,           // the Pause key, which the BIOS buffer never holds
    kFocusLost,          // the window lost the keyboard focus or was minimised
    kControllerAdded,    // a game controller was plugged in (or was there at start)
    kControllerRemoved,  // a game controller was unplugged
    kControllerButton,   // a controller's button went down or up
    kControllerAxis,     // a controller's stick or trigger moved
    kScreenshotSaved,    // the machine saved a screenshot, or failed to
};

// A controller's buttons, in the layout of the common game pads.
enum class Button {
    kA,
    kB,
    kX,
    kY,
    kBack,
    kGuide,
    kStart,
    kLeftStick,
    kRightStick,
    kLeftShoulder,
    kRightShoulder,
    kDpadUp,
    kDpadDown,
    kDpadLeft,
    kDpadRight,
    kOther,  // any further button a controller has
};

// A controller's axes.
enum class Axis { kLeftX, kLeftY, kRightX, kRightY, kLeftTrigger, kRightTrigger };

// The extremes of an axis: sticks from kAxisMin (left, up) to kAxisMax (right, down),
// triggers from 0 (released) to kAxisMax.
constexpr int kAxisMin = -32768;
constexpr int kAxisMax = 32767;

// One event; only the fields of its kind are meaningful.
struct Event {
    EventKind kind = EventKind::kKey;
    std::uint8_t character = 0;      // kKey: the code page 437 character to store (0 or 224: none)
    std::uint8_t scan = 0;           // kKey: the PC scan code (set 1) of the key, 0 if it has none
    bool repeat = false;             // kKey: a repeat of a held key rather than a press
    int controller = 0;              // controller events: the controller's id, fixed while plugged
    Button button = Button::kOther;  // kControllerButton
    bool down = false;               // kControllerButton: pressed (true) or released
    Axis axis = Axis::kLeftX;        // kControllerAxis
    int value = 0;                   // kControllerAxis: kAxisMin to kAxisMax
    // kScreenshotSaved: the file's path, empty on failure; valid during the call only.
    const char* text = "";
};

// The front end's side, called by the machine on the program's one thread.
struct FrontEnd {
    // Every event. For a kKey, true lets the key go on into the BIOS buffer and false drops
    // it; the result of other kinds is ignored. Null: every key goes on.
    bool (*on_event)(const Event& event) = nullptr;
    // Once after each picture is shown, and kTicksPerSecond times a second of the machine's
    // clock while the machine waits (in delay, or held still). Null: no ticks.
    void (*on_tick)() = nullptr;
};

// Installs the front end's side and turns the hooks' settings on; from then on the machine
// reports its events and controllers. Called once, before the program's first mode set.
void install(const FrontEnd& front_end);

// Key delivery. Keys whose character without modifiers is one of these count characters
// are stored as that plain character whatever Shift, Caps Lock, AltGr, Ctrl or Alt say, and
// repeat on the machine's own schedule below instead of the desktop's.
void deliver_plain(const std::uint8_t* characters, int count);

// The schedule of a held plain key: stored at the press, then again at the delay_frames-th
// picture completed after it (the first one for 0), and from then on at every
// period_frames-th picture while it is held. Each held key keeps its own schedule, whatever
// else is pressed. A period below 1, as before the first call, makes no repeats.
void set_key_repeat(int delay_frames, int period_frames);

// A key held from another source than the keyboard (a controller), known by a holder
// number of the front end's choice: down starts it as a plain key with its character on
// the schedule above, up ends it. The machine reports its presses and repeats as kKey.
void hold_key(int holder, std::uint8_t character, bool down);

// Takes in every event pending now, then stores no further key in the BIOS buffer until the
// next picture is complete or a delay begins: what the buffer holds when this returns is
// what the program finds at its next look, and the keys that arrive meanwhile follow then.
void take_input_now();

// Stores one key in the BIOS buffer at once, as the BIOS stores a key press, past the
// front end's event handler; false when the buffer is full and the key is lost.
bool type_key(std::uint8_t character, std::uint8_t scan);

// Holds the machine still (true) or lets it go on: while held, frame_complete does not
// return and delay's time does not pass; events are still taken in, ticks still come and
// the picture stays on show. The end request lets a held machine go on.
void set_held(bool held);

// A second hold, apart from set_held's (each is let go by its own call): the same standing
// still, in force from the next picture's completion on before that picture is shown, so
// that the picture on show when it is asked for stays (a front end marks a moment on it).
void keep_picture(bool held);

// Fast forward, for a front end that plays frames again unseen (to go back in time): while
// on, pictures completed are neither shown nor paced, sounds are dropped, delays pass at once
// on the machine's clock (which counts them as ever), holds do not stand still, and no ticks
// and no repeats of held keys come. Turning it off shows the picture now in video memory at
// once. Off until asked for.
void set_fast_forward(bool on);

// Whether the keyboard's key with this scan code is held down now (a key that has a
// character; keys count as released when the window loses the keyboard focus).
bool key_held(std::uint8_t scan);

// Asks for the end of the program, as closing the window does: delay returns at once, and
// every later look at the BIOS buffer finds Escape in its first slot, alone.
void request_end();

// The folder the machine saves screenshots in (a copy is kept); the current folder until
// set.
void set_screenshot_folder(const char* folder);

// A line of text the machine shows beside the picture (the window's title, on a window);
// an empty text shows nothing.
void show_status(const char* text);

// Whether the window presents its pictures at the display's refreshes (vsync): the game keeps
// its own clock and each refresh shows the newest finished picture, so that a display of another
// rate neither tears nor drops pictures unevenly. Where the machine cannot present so, or needs
// not, pictures are shown as without it, at the game's clock. Off until asked for; may be asked
// at any time.
void set_vsync(bool on);

// The window's size while it is not full screen, in the desktop's units, and whether it is
// full screen now: what a front end remembers for the next start. All 0 where the machine
// has no window of its own, or none is open.
struct WindowPlacement {
    int width = 0;
    int height = 0;
    bool full_screen = false;
};
WindowPlacement window_placement();

// The size (0 x 0: the machine's own choice for the picture) and full screen asked for the
// window from now on: the open one and those opened later. Nothing where the machine has no
// window of its own.
void set_window_placement(const WindowPlacement& placement);

// Whether the window stays open when the program goes back to the text screen, for a front
// end that plays on after a game ends: its next screen comes in the same window, which keeps
// its place, size and focus. Off until asked for; nothing where the machine has no window
// of its own.
void keep_window(bool keep);

// Sound: one channel of signed 16-bit samples, kSampleRate a second.
constexpr int kSampleRate = 22050;

// Queues count samples to be heard with the next picture shown (or at the next delay, when
// no picture comes first; at once while the machine is held, since no picture comes then),
// mixed with whatever is still playing. A machine without sound, or
// whose audio device could not be opened, drops them: silence, never an error.
void play_sound(const std::int16_t* samples, int count);

// The overlay: a layer of pixels, 4 bytes each (red, green, blue, alpha, 0 to 255, alpha not
// premultiplied), rows from the top, that the machine blends over the picture it shows.

// Where the overlay is drawn: its size in pixels (the window's output size, so that it is
// sharp at any window size) and the rectangle of it that the picture covers.
struct OverlayArea {
    int width = 0;  // the layer's size in pixels; 0 x 0 while nothing is shown
    int height = 0;
    int picture_x = 0;  // the picture's rectangle within the layer
    int picture_y = 0;
    int picture_width = 0;
    int picture_height = 0;
};

// The area an overlay drawn now would cover.
OverlayArea overlay_area();

// Lays the width x height layer at rgba over the picture from now on (a copy is kept), and
// shows the picture again with it at once. A layer of another size than overlay_area's is
// not shown; a null layer removes the overlay.
void show_overlay(const std::uint8_t* rgba, int width, int height);

// What the player's own keyboard layout prints on the key at the place where the machine's
// keyboard gives the plain character (the "Q" of a French keyboard's A key for 'a'), as
// UTF-8; empty where the machine knows no layout or no such key.
const char* key_label(std::uint8_t character);

}  // namespace tarvelix::hooks

namespace hooks = tarvelix::hooks;
