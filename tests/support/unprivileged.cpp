/*
 * Gives up root, the group first, since setuid ends the right to change it.
 */
#include "support/unprivileged.h"

#include <unistd.h>

namespace {
constexpr uid_t kNobody = 65534;
}

bool give_up_root() {
    if (geteuid() != 0) return true;
    return setgid(kNobody) == 0 && setuid(kNobody) == 0;
}
