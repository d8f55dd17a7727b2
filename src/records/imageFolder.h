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
// folder cannot be read. Past INT_MAX when the last number is taken: no number is left.
long long nextImageNumber(int folder);

// The folder that saved frames (-s) and snapshots go into (--output-dir, else the working
// directory), known by a descriptor: every file of the run is created relative to the folder
// that was opened and checked, whatever happens to its path later.
class OutputFolder {
public:
    explicit OutputFolder(std::string path) : path_(std::move(path)) {}

    // The path given; empty for the working directory.
    const std::string& path() const { return path_; }

    // Opens the folder now, creating it when missing; -s does, before the head is opened. One
    // line naming what failed and why, or empty.
    std::string open();

    // The descriptor for the *at calls (AT_FDCWD for the working directory), or why there is
    // none. The folder is opened (and created) here when open() was not called, as it is when
    // only snapshots use it; a failure is tried again at the next call.
    struct Descriptor {
        int fd;
        int error;  // 0, or the errno of the failed open
    };
    Descriptor descriptor();

    // A descriptor of its own for another owner (the receiver); empty for the working directory.
    UniqueFd duplicate() const;

private:
    std::string path_;
    // Opened by open() on the main thread at start-up, before duplicate() hands the receiver its
    // own; after that only the snapshot thread uses it, through descriptor(). No lock.
    UniqueFd fd_;
};
