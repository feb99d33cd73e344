// The title screen shown once at start-up.
#pragma once

// The title picture "creator" with its palette "creator.pal" in the middle of the screen,
// three lines of text round it when the font is loaded, presented and held two seconds.
void intro();
