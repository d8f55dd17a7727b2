#pragma once

// Timestamps of a frame's way to the screen, for the latency benchmark (bench builds only:
// configure with -DVIEWER_LATENCY_PROBE=ON). The shipped build compiles both calls to nothing.
//
// Each writes one line on standard error with the CLOCK_MONOTONIC time in nanoseconds:
//   "latency-probe current N T"    conversion N has just made its slot current
//   "latency-probe presented N T"  the first present that showed conversion N
// and, for the stages of that way:
//   "latency-probe decoding N T"   vectorToTexture has taken up the frame of conversion N
//   "latency-probe decoded N T"    its picture is decoded, in the texture's format
//   "latency-probe locked N T"     its conversion holds textureMutex
//   "latency-probe pass B E"       a render pass held textureMutex from B to E (every pass)
// N counts every conversion, the start-up picture's four included. That count is written only
// by the converting thread, under textureMutex, so that thread also reads it without the lock;
// what the passes keep is the render loop's, under textureMutex.
#ifdef VIEWER_LATENCY_PROBE
void probeTextureCurrent();
void probePresented();
void probeFrameStage(const char* stage);  // converting thread
void probePassBegins();                   // render loop, under textureMutex
#else
inline void probeTextureCurrent() {}
inline void probePresented() {}
inline void probeFrameStage(const char*) {}
inline void probePassBegins() {}
#endif
