// The library's names in the global namespace as well, for code written before they moved
// into namespace tarvelix: putpixel, Vesa and the rest then work unqualified, as they did.
#pragma once

#include "tarvelix/tarvelix.h"

using tarvelix::kBufferSize;
using tarvelix::kModeCount;
using tarvelix::kObjectSlots;
using tarvelix::kPaletteSize;
using tarvelix::vesainfo;

using tarvelix::closeinit;
using tarvelix::init;
using tarvelix::updateX;
using tarvelix::Vesa;

using tarvelix::cls;
using tarvelix::getpixel;
using tarvelix::putpixel;

using tarvelix::getpal;
using tarvelix::graypal_191;
using tarvelix::load_pal;
using tarvelix::setcolor;
using tarvelix::setpal;

using tarvelix::bar;
using tarvelix::HORLINE;
using tarvelix::line;
using tarvelix::rectangle;

using tarvelix::circle;
using tarvelix::ellipse;

using tarvelix::fill;

using tarvelix::loadtext;
using tarvelix::printchar;
using tarvelix::textloaded;
using tarvelix::textxy;

using tarvelix::getimage_empty;
using tarvelix::initobj;
using tarvelix::load_obj;
using tarvelix::obj;
using tarvelix::putimage;

using tarvelix::_GETIMAGE;
using tarvelix::GETIMAGE;
using tarvelix::GETPART;

using tarvelix::load_mca_lfb;
using tarvelix::save_mca_lfb;

using tarvelix::clock_ms;
using tarvelix::delay_ms;
using tarvelix::key_press;
using tarvelix::key_waiting;
using tarvelix::read_key;
using tarvelix::set_title;
using tarvelix::wait_key;

using tarvelix::file_error;

using tarvelix::addzone;
using tarvelix::getzone;
using tarvelix::removezone;
