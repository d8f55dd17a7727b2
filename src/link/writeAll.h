#pragma once

#include <cstddef>

// Writes all `size` bytes to `fd`, going on after short and interrupted writes. False on a
// failure, with errno telling why.
bool writeAll(int fd, const unsigned char* bytes, std::size_t size);
