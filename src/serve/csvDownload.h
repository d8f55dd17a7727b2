#pragma once

#include <sys/types.h>

#include <string>

// The run's CSV file as the page offers it for download (/run.csv), while the viewer is still
// appending to it.

// The file name a browser is told to save the download as: the CSV's own name, with every
// character outside letters, digits, '.', '-' and '_' made '_', so that nothing in it can end
// the header's quoted value or start a header of its own.
std::string attachmentName(const std::string& path);

// How much of the first `size` bytes of the open file `fd` is whole rows: up to and with the
// last newline among them, 0 when there is none. A row being appended at that moment is left
// for the next download. -1 when the file cannot be read.
off_t wholeRowsLength(int fd, off_t size);
