// A gallery of the library's facilities in one 640 x 480 picture, drawn on the headless
// machine: lines of every slope, rectangles, bars, ellipses and circles, a flood fill,
// every glyph of the font, text, captured and redrawn areas, an image file clipped at
// each of the four screen edges, a compressed screen saved and loaded back, zones with
// their values, and the palette.
#pragma once

#include <string>

#include "files/png_pictures.h"

namespace assets {

constexpr int kGalleryWidth = 640;
constexpr int kGalleryHeight = 480;

// The data files the gallery reads from the current directory, as the game does.
constexpr const char* kGalleryFont = "fontcmca.dat";
constexpr const char* kGalleryPalette = "creator.pal";
constexpr const char* kGalleryImage = "creator";

// Draws the gallery and returns it with its palette. The compressed screen goes through
// a temporary file in temporary_directory, removed afterwards. Fails, with a message,
// when a data file is missing, the display mode cannot be set, or the temporary file cannot
// be made or written whole.
bool draw_gallery(const std::string& temporary_directory, png_pictures::Picture* picture,
                  std::string* error);

}  // namespace assets
