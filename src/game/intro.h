// The title screen shown once at start-up.
#pragma once

// How long the title screen stays.
constexpr unsigned kTitleScreenMs = 2000;

// The title picture "creator" with its palette "creator.pal" in the middle of the screen,
// three lines of text round it when the font is loaded, presented.
void draw_title();

// The title picture "creator" with its palette "creator.pal" in the middle of the screen,
// three lines of text round it when the font is loaded, presented and held two seconds.
void intro();
