// updateX: the copy routine of the mode in use.
#include "display/lowlevel/present.h"
#include "tarvelix/tarvelix.h"

namespace tarvelix {

// With a mode index above 4 nothing is copied and the error text is "UPDATEX CRITICAL
// ERROR".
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

}  // namespace tarvelix
