// The headless machine's clock: the virtual one that its delays and frames advance.
#include "platform/platform.h"
#include "tarvelix/headless.h"

namespace platform {

std::uint64_t clock_ms() {
    return headless::now_ms();
}

}  // namespace platform
