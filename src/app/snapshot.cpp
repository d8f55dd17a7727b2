#include "app/snapshot.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "link/UniqueFd.h"
#include "link/imageFolder.h"
#include "link/writeAll.h"

namespace {
// More snapshots than this within one millisecond are not a user pressing a key.
constexpr int maxAttempts = 100;
}  // namespace

std::string snapshotFileName(const std::tm& local, int milliseconds, int distance, int attempt) {
    char time[32];
    std::strftime(time, sizeof time, "%Y-%m-%d_%H-%M-%S", &local);
    char name[96];
    if (attempt == 0) {
        std::snprintf(name, sizeof name, "snapshot_%s.%03d_%d_mm.jpg", time, milliseconds, distance);
    } else {
        std::snprintf(name, sizeof name, "snapshot_%s.%03d-%d_%d_mm.jpg", time, milliseconds, attempt,
                      distance);
    }
    return name;
}

SnapshotWriter::SnapshotWriter(std::filesystem::path folder) : folder(std::move(folder)) {}

SnapshotWriter::~SnapshotWriter() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        ending = true;
    }
    wake.notify_one();
    if (writer.joinable()) {
        writer.join();
    }
}

void SnapshotWriter::save(std::vector<unsigned char> bytes, int distance) {
    // The start-up picture is no reading of the head's: its name would claim 0 mm.
    if (distance < 0) {
        std::cerr << "No snapshot: no frame from the head is on screen yet" << std::endl;
        return;
    }
    Request request{std::move(bytes), distance, {}};
    clock_gettime(CLOCK_REALTIME, &request.taken);
    {
        std::lock_guard<std::mutex> lock(mutex);
        // A key held down on a large frame would otherwise queue copies faster than the disk
        // takes them.
        if (!queued.empty() && queuedBytes + request.bytes.size() > maxQueuedBytes) {
            std::cerr << "No snapshot: " << queued.size() << " snapshots are still being written" << std::endl;
            return;
        }
        queuedBytes += request.bytes.size();
        queued.push_back(std::move(request));
        // Started with the first snapshot, long after the stop signals have been given to their
        // own thread, so this one never takes them.
        if (!writer.joinable()) {
            writer = std::thread([this] { run(); });
        }
    }
    wake.notify_one();
}

void SnapshotWriter::run() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return ending || !queued.empty(); });
        if (queued.empty()) {
            return;
        }
        Request request = std::move(queued.front());
        queued.pop_front();
        lock.unlock();
        write(request);
        lock.lock();
        queuedBytes -= request.bytes.size();
    }
}

// The file is created as saved frames are (createNewFile): taking the name and creating the file
// are one step, and a symlink planted under the name is refused, so nothing is written over.
NewFile saveAsNewFile(const std::filesystem::path& folder, const std::function<std::string(int)>& nameFor,
                      const std::vector<unsigned char>& bytes) {
    NewFile result;
    for (int attempt = 0; attempt < maxAttempts; ++attempt) {
        result.path = folder / nameFor(attempt);
        UniqueFd file = createNewFile(AT_FDCWD, result.path.string());
        // A symlink under the name fails with ELOOP or EEXIST: both mean the name is taken.
        if (!file && (errno == EEXIST || errno == ELOOP)) {
            continue;
        }
        if (!file) {
            result.error = std::strerror(errno);
            return result;
        }
        if (int error = writeAndClose(file, bytes.data(), bytes.size()); error != 0) {
            result.error = std::strerror(error);
            ::unlink(result.path.c_str());
        }
        return result;
    }
    result.error = "every name for it is taken";
    return result;
}

void SnapshotWriter::write(const Request& request) const {
    std::tm local{};
    localtime_r(&request.taken.tv_sec, &local);
    const int milliseconds = static_cast<int>(request.taken.tv_nsec / 1'000'000);
    const int distance = request.distance;
    // Made as -s makes it, should the folder be missing; a failure shows in the file's error.
    if (!folder.empty()) {
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
    }
    const NewFile file = saveAsNewFile(
        folder, [&](int attempt) { return snapshotFileName(local, milliseconds, distance, attempt); },
        request.bytes);
    if (file.error.empty()) {
        std::cout << "Snapshot saved as " << file.path.string() << std::endl;
    } else {
        std::cerr << "Failed to save snapshot " << file.path.string() << ": " << file.error << std::endl;
    }
}
