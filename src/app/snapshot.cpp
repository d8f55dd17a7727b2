#include "app/snapshot.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "link/UniqueFd.h"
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
        std::snprintf(name, sizeof name, "snapshot_%s.%03d-%d_%d_mm.jpg", time, milliseconds, attempt, distance);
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
    Request request{std::move(bytes), distance, {}};
    clock_gettime(CLOCK_REALTIME, &request.taken);
    {
        std::lock_guard<std::mutex> lock(mutex);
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
    }
}

// O_EXCL makes taking the name and creating the file one step, and O_NOFOLLOW refuses a
// symlink planted under the name: no existing file is ever written over.
void SnapshotWriter::write(const Request& request) const {
    std::tm local{};
    localtime_r(&request.taken.tv_sec, &local);
    const int milliseconds = static_cast<int>(request.taken.tv_nsec / 1'000'000);
    const int distance = request.distance < 0 ? 0 : request.distance;
    for (int attempt = 0; attempt < maxAttempts; ++attempt) {
        const std::filesystem::path path = folder / snapshotFileName(local, milliseconds, distance, attempt);
        UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!file && errno == EEXIST) {
            continue;
        }
        if (!file) {
            std::cerr << "Failed to save snapshot " << path.string() << ": " << std::strerror(errno) << std::endl;
            return;
        }
        bool written = writeAll(file.get(), request.bytes.data(), request.bytes.size());
        int error = errno;
        if (file.close() != 0 && written) {
            written = false;
            error = errno;
        }
        if (!written) {
            std::cerr << "Failed to save snapshot " << path.string() << ": " << std::strerror(error) << std::endl;
            ::unlink(path.c_str());
            return;
        }
        std::cout << "Snapshot saved as " << path.string() << std::endl;
        return;
    }
    std::cerr << "Failed to save snapshot: every name for this millisecond is taken" << std::endl;
}
