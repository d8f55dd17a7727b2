#pragma once

#include "frames/Bytes.h"

// The stream the simulated head sends down its line, as the real head would.

// `records` distance records FF 69 H L, the distance in millimetres, high byte first.
Bytes distanceRecords(int distance, int records);

// One frame as the head sends it: the JPEG, then its distance records.
Bytes frameWithTrailer(const Bytes& frame, int distance, int records);
