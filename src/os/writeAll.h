#pragma once

#include <cstddef>

#include "os/UniqueFd.h"

// Writes all `size` bytes to `fd`, going on after short and interrupted writes. False on a
// failure, with errno telling why.
bool writeAll(int fd, const unsigned char* bytes, std::size_t size);

// Writes all bytes to a new file and closes it: 0, or the errno of the write or close that
// failed. A close that fails after a good write counts, since it may lose what was written.
int writeAndClose(UniqueFd& file, const unsigned char* bytes, std::size_t size);
