// The web machine's clock: the browser's performance.now(), which its frames are paced by.
#include <emscripten.h>

#include "platform/platform.h"

namespace tarvelix::platform {

std::uint64_t clock_ms() {
    return static_cast<std::uint64_t>(emscripten_get_now());
}

}  // namespace tarvelix::platform
