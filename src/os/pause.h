#pragma once

// A pause that signals cannot cut short: the retry pauses would otherwise shrink to nothing on
// a machine that delivers many signals, and the open attempts would spin. A failure other than
// an interruption ends the pause early rather than leave the caller stuck.
void pauseNanoseconds(long nanoseconds);
