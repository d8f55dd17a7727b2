#pragma once

#include <ostream>

#include "headsim/options.h"

class StopSignal;

// Runs the simulated head until its frames are sent or a stop is asked for, telling `out`
// where it streams and when the reader comes and goes. Every wait ends when a stop is requested
// on `stop`. Gives the exit status; throws one line naming the operation and the reason when
// the frames or the line cannot be had.
int runHead(const HeadOptions& options, std::ostream& out, const StopSignal& stop);
