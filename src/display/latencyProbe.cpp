#include "display/latencyProbe.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>

namespace {
// Conversions made current so far (written by the converting thread under textureMutex), the
// last one that a present showed, and when the pass in progress took the lock (both written
// by the render loop under textureMutex).
long conversions = 0;
long lastPresented = 0;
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

void probeTextureCurrent() {
    ++conversions;
    emit("current", conversions, now());
}

void probeFrameStage(const char* stage) {
    emit(stage, conversions + 1, now());
}

void probePassBegins() {
    passBegan = now();
}

void probePresented() {
    emit("pass", passBegan, now());
    if (conversions == lastPresented) {
        return;
    }
    lastPresented = conversions;
    emit("presented", conversions, now());
}
