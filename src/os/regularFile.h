#pragma once

#include <string>

// Whether the descriptor, opened with O_NONBLOCK so that a FIFO cannot hold up its open, is a
// regular file: empty when it is, otherwise the reason to give ("Is a directory", "not a
// regular file"). A FIFO, a device or a directory read at start-up would hang the start or
// read nothing that makes sense.
std::string notRegularFile(int fd);

// Whether only the file's owner may read or write the descriptor's file, as a file holding a
// secret must be: empty when so, otherwise the reason to give, with the command that mends it
// for `path`.
std::string notPrivateFile(int fd, const std::string& path);
