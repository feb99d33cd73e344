// Presentation: the whole off-screen picture becomes visible in one go.
#pragma once

// Copies the picture of the mode Vesa.gramode to the screen. With a mode index above 4
// nothing is copied and the error text is "UPDATEX CRITICAL ERROR".
void updateX();
