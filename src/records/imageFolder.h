#pragma once

#include <fcntl.h>

#include <string>

#include "os/UniqueFd.h"

// The descriptor that names a saving folder in the *at calls: AT_FDCWD for none, the working
// directory.
inline int folderFd(const UniqueFd& folder) { return folder ? folder.get() : AT_FDCWD; }

// Opens the folder that frames are saved into, creating it and its parents when it is missing.
// Gives one line naming what failed and why (cannot be created, is no folder, cannot be
// written), or empty when `folder` holds it open.
std::string openImageFolder(const std::string& path, UniqueFd& folder);

// The number after the highest N of the N_*_mm.jpg files in the folder (AT_FDCWD: the working
// directory), so that a run never reuses an earlier run's numbers; 0 when there is none or the
// folder cannot be read.
int nextImageNumber(int folder);

// Creates `name` in the folder as a new file for writing. Never replaces anything: an existing
// name fails with EEXIST, whatever it is (a file, a symlink followed nowhere, a FIFO that would
// block the open). errno tells why on a failure.
UniqueFd createNewFile(int folder, const std::string& name);
