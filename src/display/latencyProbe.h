#pragma once

// Timestamps of a frame's way to the screen, for the latency benchmark (bench builds only:
// configure with -DVIEWER_LATENCY_PROBE=ON). The shipped build compiles every call to nothing.
//
// Each writes one line on standard error with the CLOCK_MONOTONIC time in nanoseconds:
//   "latency-probe current N T"    conversion N has just made its slot current
//   "latency-probe presented N T"  the first present that showed conversion N
// and, for the stages of that way:
//   "latency-probe decoding N T"   vectorToTexture has taken up the frame of conversion N
//   "latency-probe decoded N T"    its picture is decoded, in the texture's format
//   "latency-probe locked N T"     its conversion holds textureMutex
//   "latency-probe pass B E"       a render pass held textureMutex from B to E (every pass)
// N is the display's count of conversions (Displayer::conversionsMade), the start-up picture's
// four included: the callers pass it in.
#ifdef VIEWER_LATENCY_PROBE
void probeTextureCurrent(unsigned conversion);
void probeFrameStage(const char* stage, unsigned conversion);  // converting thread
void probePassBegins();                                        // render loop, under textureMutex
// After the present of a pass that drew conversion `shown`; `firstShowing` when no earlier
// pass drew it. Render loop, under textureMutex.
void probePresented(unsigned shown, bool firstShowing);
#else
inline void probeTextureCurrent(unsigned) {}
inline void probeFrameStage(const char*, unsigned) {}
inline void probePassBegins() {}
inline void probePresented(unsigned, bool) {}
#endif
