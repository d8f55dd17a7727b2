#include "display/latencyProbe.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>

namespace {
// When the pass in progress took the lock. Written and read by the render loop only.
long long passBegan = 0;

long long now() {
    timespec time{};
    clock_gettime(CLOCK_MONOTONIC, &time);
    return time.tv_sec * 1'000'000'000LL + time.tv_nsec;
}

void emit(const char* what, long long first, long long second) {
    char line[96];
    int length = std::snprintf(line, sizeof line, "latency-probe %s %lld %lld\n", what, first, second);
    // One write per line, so that lines from the two threads never interleave.
    if (::write(2, line, static_cast<std::size_t>(length)) < 0) {
        return;  // a lost probe line only shortens the sample
    }
}
}  // namespace

void probeTextureCurrent(unsigned conversion) { emit("current", conversion, now()); }

void probeFrameStage(const char* stage, unsigned conversion) { emit(stage, conversion, now()); }

void probePassBegins() { passBegan = now(); }

void probePresented(unsigned shown, bool firstShowing) {
    emit("pass", passBegan, now());
    if (firstShowing) {
        emit("presented", shown, now());
    }
}
