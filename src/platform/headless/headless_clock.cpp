// The headless machine's clock: the virtual one that its delays and frames advance.
#include "platform/platform.h"
#include "tarvelix/headless.h"

namespace tarvelix::platform {

std::uint64_t clock_ms() {
    return tarvelix::headless::now_ms();
}

}  // namespace tarvelix::platform
