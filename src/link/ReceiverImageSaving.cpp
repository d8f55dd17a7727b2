// The receiver's saving of each frame (-s) under its number and distance.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iostream>

#include "link/Receiver.h"
#include "records/imageFolder.h"
#include "records/imageName.h"
#include "records/newFile.h"

namespace {
// Taken names skipped for one frame at most; the next frame goes on from there. Only names
// planted or taken by another program since start-up are ever skipped.
constexpr int maxTakenNames = 1000;
}  // namespace

// A name that is taken moves the count on, so the frame gets the next free number. Either way
// the frame goes on to the display, since only the file failed.
std::string Receiver::saveFrame(const std::vector<unsigned char>& frame) {
    if (numbersUsedUp) {
        return saveFailed(SaveStep::create, EOVERFLOW, {});
    }
    // Numbers past INT_MAX are not tried: the names would turn negative.
    const long long room = static_cast<long long>(INT_MAX) - imageCount + 1;
    const int names = static_cast<int>(std::min<long long>(maxTakenNames, room));
    const int first = imageCount;
    const NewFile file = saveNewFile(
        folderFd(imageFolder), [&](int taken) { return imageFileName(first + taken, distance); }, names,
        frame.data(), frame.size());
    imageCount += std::min(file.namesTaken, INT_MAX - first);
    if (file.error == 0) {
        // After the last number no frame is saved, rather than one under a negative number.
        if (imageCount < INT_MAX) {
            ++imageCount;
        } else {
            numbersUsedUp = true;
        }
        saveFailures.saved();
        return file.name;
    }
    return saveFailed(file.step, file.error == EEXIST && names == room ? EOVERFLOW : file.error, file.name);
}

std::string Receiver::saveFailed(SaveStep step, int error, const std::string& name) {
    if (!saveFailures.failed(step, error)) {
        return {};
    }
    if (error == EOVERFLOW) {
        std::cerr << "Saving frames stops: every file number up to " << INT_MAX
                  << " is taken; every frame is still shown and received" << std::endl;
    } else if (step == SaveStep::create) {
        std::cerr << "Failed to create file " << std::dec << imageCount << ".jpg" << std::endl;
        std::cerr << "Saving frames fails: " << std::strerror(error)
                  << "; every frame is still shown, and each one is tried again" << std::endl;
    } else {
        std::cerr << "Failed to write file " << name << ": " << std::strerror(error) << std::endl;
    }
    return {};
}
