#pragma once

// Sleeps for the whole interval: a signal that interrupts the sleep does not shorten it.
// Any other failure of the sleep ends the pause early.
void pauseNanoseconds(long nanoseconds);
