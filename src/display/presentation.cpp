// updateX: the copy routine of the mode in use.
#include "display/presentation.h"

#include "display/display_state.h"
#include "display/lowlevel/present.h"

void updateX() {
    switch (Vesa.gramode) {
        case 0:
            update_640400();
            break;
        case 1:
            update_640480();
            break;
        case 2:
            update_800600();
            break;
        case 3:
            update_1024768();
            break;
        case 4:
            update_320200();
            break;
        default:
            Vesa.errormsg = "UPDATEX CRITICAL ERROR";
            break;
    }
}
