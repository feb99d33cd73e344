// The headless machine's events of a front end, kept out of the public tarvelix/headless.h:
// they carry the machines' own event type (platform/hooks.h), which is not installed.
#pragma once

#include "platform/hooks.h"

namespace tarvelix::headless {

// Reports a controller's event, the Pause key or the loss of focus (which releases the keys).
void send_event(const hooks::Event& event);

}  // namespace tarvelix::headless
