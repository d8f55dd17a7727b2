#pragma once

#include <string>

#include "os/UniqueFd.h"

// Opens a file that is read at start-up (a token, credentials, a CA, the CSV to offer) for
// reading, and only when it is a regular file: a FIFO, a device or a directory would hang the
// start or read nothing that makes sense. Opened without waiting (O_NONBLOCK), so that a FIFO
// cannot hold the open up, and never as the controlling terminal. None, with the reason to give
// in `problem` (errno's text, "Is a directory", "not a regular file"), otherwise.
UniqueFd openRegularFile(const std::string& path, std::string& problem);

// Whether only the file's owner may read or write the descriptor's file, as a file holding a
// secret must be: empty when so, otherwise the reason to give, with the command that mends it
// for `path`.
std::string notPrivateFile(int fd, const std::string& path);
