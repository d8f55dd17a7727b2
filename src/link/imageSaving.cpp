#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <iostream>

#include "link/Receiver.h"
#include "link/UniqueFd.h"
#include "link/imageFolder.h"
#include "link/imageName.h"
#include "link/writeAll.h"

namespace {
// Taken names skipped for one frame at most; the next frame goes on from there. Only names
// planted or taken by another program since start-up are ever skipped.
constexpr int maxTakenNames = 1000;
}  // namespace

// Creates the file of the next free number, never replacing anything: a name that is taken
// moves the count on. Gives `name` the file's name; errno tells why when it fails.
UniqueFd Receiver::createImageFile(std::string& name) {
    if (numbersUsedUp) {
        errno = EOVERFLOW;
        return {};
    }
    for (int tries = 0; tries < maxTakenNames; ++tries) {
        name = imageFileName(imageCount, distance);
        UniqueFd file = createNewFile(folderFd(imageFolder), name);
        if (file || errno != EEXIST) {
            return file;
        }
        if (imageCount == INT_MAX) {
            errno = EOVERFLOW;
            return file;
        }
        ++imageCount;
    }
    errno = EEXIST;
    return {};
}

// Saves the frame under its number and distance and gives the file's name; empty when it could
// not be saved. Either way the frame goes on to the display, since only the file failed. A file
// that was created but could not be written whole is removed.
std::string Receiver::saveFrame(const std::vector<unsigned char>& frame) {
    std::string name;
    UniqueFd file = createImageFile(name);
    if (!file) {
        int error = errno;
        if (saveFailures.failed(SaveFailures::Step::create, error)) {
            std::cerr << "Failed to create file " << std::dec << imageCount << ".jpg" << std::endl;
            std::cerr << "Saving frames fails: " << std::strerror(error)
                      << "; every frame is still shown, and each one is tried again" << std::endl;
        }
        return {};
    }
    if (int error = writeAndClose(file, frame.data(), frame.size()); error != 0) {
        if (saveFailures.failed(SaveFailures::Step::write, error)) {
            std::cerr << "Failed to write file " << name << ": " << std::strerror(error) << std::endl;
        }
        ::unlinkat(folderFd(imageFolder), name.c_str(), 0);
        return {};
    }
    // After the last number no frame is saved, rather than one under a negative number.
    if (imageCount < INT_MAX) {
        ++imageCount;
    } else {
        numbersUsedUp = true;
    }
    saveFailures.saved();
    return name;
}
