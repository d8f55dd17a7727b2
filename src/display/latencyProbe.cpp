#include "display/latencyProbe.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>

namespace {
// Conversions made current so far, and the last one that a present showed. Both under
// textureMutex (see the header).
long conversions = 0;
long lastPresented = 0;

void emit(const char* what, long conversion) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[96];
    int length = std::snprintf(line, sizeof line, "latency-probe %s %ld %lld\n", what, conversion,
                               now.tv_sec * 1'000'000'000LL + now.tv_nsec);
    // One write per line, so that lines from the two threads never interleave.
    if (::write(2, line, static_cast<std::size_t>(length)) < 0) {
        return;  // a lost probe line only shortens the sample
    }
}
}  // namespace

void probeTextureCurrent() {
    ++conversions;
    emit("current", conversions);
}

void probePresented() {
    if (conversions == lastPresented) {
        return;
    }
    lastPresented = conversions;
    emit("presented", conversions);
}
