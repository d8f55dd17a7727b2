#pragma once

// Timestamps of a frame's way to the screen, for the latency benchmark (bench builds only:
// configure with -DVIEWER_LATENCY_PROBE=ON). The shipped build compiles both calls to nothing.
//
// Each writes one line on standard error with the CLOCK_MONOTONIC time in nanoseconds:
//   "latency-probe current N T"    conversion N has just made its slot current
//   "latency-probe presented N T"  the first present that showed conversion N
// N counts every conversion, the start-up picture's four included. Both are called under
// textureMutex, which guards the probe's counters too.
#ifdef VIEWER_LATENCY_PROBE
void probeTextureCurrent();
void probePresented();
#else
inline void probeTextureCurrent() {}
inline void probePresented() {}
#endif
