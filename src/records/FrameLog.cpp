#include "records/FrameLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "os/UniqueFd.h"
#include "os/writeAll.h"

namespace {
// The file the rows go to, owned by the queue's writer, which may outlive the log when it is
// stuck in a write at the end of the run.
struct CsvFile {
    UniqueFd fd;
    off_t end = 0;  // where the last whole row ends

    // One write(2) per row, unbuffered: a row is in the file once this returns. A row cut short
    // (a full disk) is taken off again, so the file still ends with a whole row.
    bool write(const std::string& row) {
        if (writeAll(fd.get(), reinterpret_cast<const unsigned char*>(row.data()), row.size())) {
            off_t now = ::lseek(fd.get(), 0, SEEK_CUR);
            end = now >= 0 ? now : end + static_cast<off_t>(row.size());
            return true;
        }
        int reason = errno;
        if (::ftruncate(fd.get(), end) != 0) {
            // Not a regular file (a pipe, a terminal): there is nothing to take back.
        }
        errno = reason;
        return false;
    }
};

bool sameFile(const struct stat& one, const struct stat& other) {
    if (S_ISCHR(one.st_mode) && S_ISCHR(other.st_mode)) {
        return one.st_rdev == other.st_rdev;
    }
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// The last byte of a regular file that has some, so that a line left open can be closed first.
// Read through a descriptor of its own: the rows' one may only write.
bool endsOpenLine(const std::string& path, off_t size) {
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    char last = '\n';
    return file && size > 0 && ::pread(file.get(), &last, 1, size - 1) == 1 && last != '\n';
}

// A file that an earlier viewer began, without the image column, keeps its columns: a reader
// that goes by the header would otherwise find rows longer than it.
bool begunWithoutImage(const std::string& path) {
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    const std::string old = csvHeader(false);
    std::string first(old.size(), '\0');
    return file && ::pread(file.get(), first.data(), first.size(), 0) == static_cast<ssize_t>(first.size()) &&
           first == old;
}

// About a thousand rows: half a minute at the head's pace, beside what the pipe of a FIFO holds.
constexpr std::size_t csvCapacity = 64u << 10;

std::string openFailure(const std::string& path, const std::string& reason) {
    return "Failed to open CSV file " + path + ": " + reason;
}
}  // namespace

std::string FrameLog::openCsv(const std::string& path, const std::string& devicePath) {
    auto file = std::make_shared<CsvFile>();
    // O_APPEND: every row goes to the end, whatever else appends to the file meanwhile.
    // O_NONBLOCK: the open of a FIFO with no reader would wait for one, deaf to every signal.
    file->fd.reset(
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC | O_NONBLOCK, 0666));
    if (!file->fd && errno == ENXIO) {
        return openFailure(path, "a FIFO that no program reads; start its reader first");
    }
    struct stat status {};
    if (!file->fd || ::fstat(file->fd.get(), &status) != 0) {
        return openFailure(path, std::strerror(errno));
    }
    struct stat device {};
    if (!devicePath.empty() && ::stat(devicePath.c_str(), &device) == 0 && sameFile(status, device)) {
        return openFailure(path, "it is the head's device " + devicePath);
    }
    // Its queue may wait in a write; the open must not have.
    int flags = ::fcntl(file->fd.get(), F_GETFL);
    if (flags == -1 || ::fcntl(file->fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return openFailure(path, std::strerror(errno));
    }
    file->end = status.st_size;
    std::string first;
    if (status.st_size == 0) {
        first = csvHeader();
    } else if (S_ISREG(status.st_mode)) {
        imageColumn_ = !begunWithoutImage(path);
        if (endsOpenLine(path, status.st_size)) first.push_back('\n');
    }
    if (!first.empty() && !file->write(first)) {
        return "Failed to write CSV file " + path + ": " + std::strerror(errno);
    }
    rows_ = std::make_unique<OutputQueue>(
        OutputQueue::Names{"CSV file " + path, "rows", "Failed to write CSV file " + path},
        [file](const std::string& row) { return file->write(row); },
        [](const std::string& line) { std::cerr << line << std::endl; }, csvCapacity);
    return {};
}

void FrameLog::frameReceived(const ReceivedFrame& frame) {
    if (rows_) {
        // A row that does not fit is counted and told by the queue; the frame goes on.
        rows_->push(csvRow(frame.record, imageColumn_));
    }
}

void FrameLog::finishCsv(std::chrono::steady_clock::time_point deadline) {
    if (rows_) {
        rows_->finish(deadline);
        tellUntold(*rows_);
    }
}
