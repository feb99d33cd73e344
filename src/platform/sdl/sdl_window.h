// The SDL machine's window: one window titled "Tarvelix 32" that shows the picture in video
// memory through the colour registers, sharp and evenly enlarged, with black borders.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sdl/sdl_view.h"

namespace tarvelix::sdl_machine {

// Opens the window for a picture of the given size, or resizes the open one, and shows it
// black. Returns false when no window can be opened.
bool open_picture_window(Size picture);

// Closes the window; nothing happens when none is open.
void close_picture_window();

bool picture_window_open();

// The size of the picture the window shows (0 x 0 when closed).
Size window_picture_size();

// Converts the picture (its size's worth of palette indices, rows from the top) through
// the 768 bytes of 6-bit colour registers into the window's texture, ready to be shown.
void prepare_picture(const std::uint8_t* pixels, const std::uint8_t* registers);

// Shows the picture last prepared, laid out for the window's present size.
void show_picture();

// Draws the picture last prepared again with the overlay, reads what the window's output
// then holds into rgb (3 bytes a pixel: red, green, blue, rows from the top) and shows it.
// Returns the output's size; 0 x 0 when no picture is shown or the output cannot be read.
Size read_window_output(std::vector<std::uint8_t>* rgb);

// The layer laid over the picture (4 bytes a pixel: red, green, blue, alpha), of the size of
// the window's output; null removes it. Shown from the next show_picture on.
void set_overlay(const std::uint8_t* rgba, int width, int height);

// The window's output size and the picture's rectangle in it; all 0 while no window is open.
struct OverlayPlace {
    Size output;
    Rect picture;
};
OverlayPlace overlay_place();

// A line shown after the title, as "Tarvelix 32 - text"; an empty text leaves the title
// alone. It stays for windows opened later.
void set_window_status(const std::string& text);

// Whether the window is to present at the display's refreshes (vsync): for the open window
// and those opened later. Off until asked for.
void set_window_vsync(bool on);

// The display's refresh period in nanoseconds while the window presents at its refreshes: vsync
// asked for, granted by the renderer, not SDL's software renderer (which only claims it) and the
// display's rate known. 0 otherwise: each present is then shown at once.
std::int64_t vsync_period_ns();

// The window's size while not full screen and whether it is full screen now; 0 x 0 while
// none is open.
struct Placement {
    Size size;
    bool full_screen;
};
Placement window_placement();

// The size (0 x 0: the picture's own choice) and full screen for the open window and those
// opened later; a change of the picture's size later sets the window to its own choice.
void set_window_placement(const Placement& placement);

// Switches between a window and full screen on the desktop.
void toggle_fullscreen();

// Acts on a window event: draws the picture again when the window was uncovered or
// resized; hides the mouse cursor over the picture and shows it over the borders.
void handle_window_event(const SDL_Event& event);

}  // namespace tarvelix::sdl_machine

namespace sdl_machine = tarvelix::sdl_machine;
