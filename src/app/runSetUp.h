#pragma once

#include <memory>

class Displayer;
class Receiver;
class StopSignal;

// What every program that reads the head starts with, the viewer and the bench set-ups alike.

// The program's one stop, kept in `quit`: SIGINT, SIGTERM and SIGHUP are taken as its requests
// from now on. Call on the main thread before any other thread starts. Null when the system
// gives no descriptor for it (a descriptor limit): then one line on standard error says why, and
// the program ends with status 1.
std::unique_ptr<StopSignal> takeStopSignals();

// The one Receiver of a run: it lives until the process ends and is never destroyed, and every
// wait of it ends at `stop`. `displayer` is where it hands frames over, or null for a set-up
// that shows none.
Receiver* newReceiver(Displayer* displayer, const StopSignal& stop);
