#pragma once

// SIGINT, SIGTERM and SIGHUP ask the head to stop. The handlers only set a flag; every wait in the
// head is a poll of at most a tenth of a second that looks at it, so a stop is prompt even
// while the reader is not taking bytes.
void installStopSignals();
bool stopRequested();
