#include "records/FrameLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "os/writeAll.h"

FrameLog::FrameLog() : start_(std::chrono::steady_clock::now()) {}

std::string FrameLog::openCsv(const std::string& path) {
    csvPath_ = path;
    // O_APPEND: every row goes to the end, whatever else appends to the file meanwhile.
    csv_.reset(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666));
    struct stat status {};
    if (!csv_ || ::fstat(csv_.get(), &status) != 0) {
        return "Failed to open CSV file " + path + ": " + std::strerror(errno);
    }
    csvEnd_ = status.st_size;
    if (status.st_size == 0 && !writeRow(csvHeader())) {
        return "Failed to write CSV file " + path + ": " + std::strerror(errno);
    }
    return {};
}

FrameRecord FrameLog::frameReceived(int distance, bool distanceFresh, const std::string& savedFile) {
    FrameRecord record{std::chrono::system_clock::now(),
                       std::chrono::steady_clock::now() - start_,
                       tally_.received,
                       distance,
                       distanceFresh,
                       savedFile};
    tally_.add(record);
    if (csv_ && !writeRow(csvRow(record))) {
        // The viewer goes on: the frames are still shown and saved, only their rows are lost.
        std::cerr << "Failed to write CSV file " << csvPath_ << ": " << std::strerror(errno)
                  << "; no more rows are written to it" << std::endl;
        csv_.reset();
    }
    return record;
}

// One write(2) per row, unbuffered: a row is in the file once this returns. A row cut short (a
// full disk) is taken off again, so the file still ends with a whole row.
bool FrameLog::writeRow(const std::string& row) {
    if (writeAll(csv_.get(), reinterpret_cast<const unsigned char*>(row.data()), row.size())) {
        off_t end = ::lseek(csv_.get(), 0, SEEK_CUR);
        csvEnd_ = end >= 0 ? end : csvEnd_ + static_cast<off_t>(row.size());
        return true;
    }
    int reason = errno;
    if (::ftruncate(csv_.get(), csvEnd_) != 0) {
        // Not a regular file (a pipe, a terminal): there is nothing to take back.
    }
    errno = reason;
    return false;
}
