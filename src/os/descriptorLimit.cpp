#include "os/descriptorLimit.h"

#include <sys/resource.h>

#include <limits>

namespace {
long asLong(rlim_t value) {
    if (value == RLIM_INFINITY || value > static_cast<rlim_t>(std::numeric_limits<long>::max())) {
        return std::numeric_limits<long>::max();
    }
    return static_cast<long>(value);
}
}  // namespace

long raiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised{limit.rlim_max, limit.rlim_max};
        // Refused only where the hard limit is past the kernel's own (nr_open): the soft limit
        // then stays as it was, and the connections' cap is taken from it.
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    return asLong(limit.rlim_cur);
}

long descriptorLimit() {
    rlimit limit{};
    return ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? asLong(limit.rlim_cur) : 0;
}
