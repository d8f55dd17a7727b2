#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "link/Receiver.h"
#include "link/UniqueFd.h"
#include "link/imageName.h"
#include "link/writeAll.h"

// Saves the frame under its number and distance. False only when the file cannot be created:
// then the frame is dropped. A file that was created but could not be written whole is reported
// and removed, and the frame still goes on to the display, since only the file failed.
bool Receiver::saveFrame(const std::vector<unsigned char>& frame) {
    std::string name = imageFileName(imageCount, distance);
    UniqueFd file(::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!file) {
        std::cerr << "Failed to create file " << std::dec << imageCount << ".jpg" << std::endl;
        return false;
    }
    bool written = writeAll(file.get(), frame.data(), frame.size());
    int error = errno;
    if (file.close() != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        std::cerr << "Failed to write file " << name << ": " << std::strerror(error) << std::endl;
        ::unlink(name.c_str());
        return true;
    }
    ++imageCount;
    return true;
}
