// The low-level presentation routines: each copies the whole picture of one mode from
// drawbuf to video memory, in 4-byte words, one window position per 64 KB.
#pragma once

namespace tarvelix {

void update_640400();   // window positions 0 to 3, the last with 59392 bytes
void update_640480();   // positions 0 to 4, the last with 45056 bytes
void update_800600();   // positions 0 to 7, the last with 21248 bytes
void update_1024768();  // positions 0 to 11, all full
void update_320200();   // 64000 bytes straight to the window, no window call

}  // namespace tarvelix
