// Tarvelix: the 256-colour graphics library and the worm game drawn with it. Including
// this header gives every public routine; link tarvelix_core and one machine
// (tarvelix_platform_headless or tarvelix_platform_sdl).
#pragma once

#include "display/allocation.h"
#include "display/display_state.h"
#include "files/file_access.h"
#include "display/lowlevel/bars.h"
#include "display/lowlevel/colour_registers.h"
#include "display/lowlevel/image_blocks.h"
#include "display/lowlevel/memory_ops.h"
#include "display/lowlevel/module_state.h"
#include "display/lowlevel/pixels.h"
#include "display/lowlevel/present.h"
#include "display/palette.h"
#include "display/pixels.h"
#include "display/presentation.h"
#include "draw/ellipses.h"
#include "draw/fill.h"
#include "draw/lines.h"
#include "draw/text.h"
#include "draw/zones.h"
#include "images/compressed_screens.h"
#include "images/objects.h"
#include "files/png_pictures.h"
#include "platform/platform.h"

// The game
#include "game/intro.h"
#include "game/keyboard.h"
#include "game/loop.h"
#include "game/random.h"
#include "game/rounds.h"
#include "game/start.h"
#include "game/steering.h"
#include "game/worm.h"
