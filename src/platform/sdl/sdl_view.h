// Where the picture goes in the SDL machine's window: the shared layout (picture_layout.h).
#pragma once

#include "platform/pc/picture_layout.h"

namespace tarvelix::sdl_machine {

using picture_layout::default_scale;
using picture_layout::displayed_size;
using picture_layout::is_exact_multiple;
using picture_layout::lay_out;
using picture_layout::Layout;
using picture_layout::Rect;
using picture_layout::Size;

}  // namespace tarvelix::sdl_machine

namespace sdl_machine = tarvelix::sdl_machine;
