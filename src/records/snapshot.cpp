#include "records/snapshot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "records/imageFolder.h"
#include "records/newFile.h"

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

SnapshotWriter::SnapshotWriter(OutputFolder& folder) : folder(folder) {}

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
            std::cerr << "No snapshot: " << queued.size() << " snapshots are still being written"
                      << std::endl;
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

void SnapshotWriter::write(const Request& request) const {
    std::tm local{};
    localtime_r(&request.taken.tv_sec, &local);
    const int milliseconds = static_cast<int>(request.taken.tv_nsec / 1'000'000);
    const int distance = request.distance;
    const auto nameFor = [&](int attempt) {
        return snapshotFileName(local, milliseconds, distance, attempt);
    };
    const OutputFolder::Descriptor into = folder.descriptor();
    const NewFile file = into.error != 0 ? NewFile{nameFor(0), 0, SaveStep::create, into.error}
                                         : saveNewFile(into.fd, nameFor, maxAttempts, request.bytes.data(),
                                                       request.bytes.size());
    const std::string path = (std::filesystem::path(folder.path()) / file.name).string();
    if (file.error == 0) {
        std::cout << "Snapshot saved as " << path << std::endl;
    } else {
        const bool taken = file.error == EEXIST && file.namesTaken == maxAttempts;
        std::cerr << "Failed to save snapshot " << path << ": "
                  << (taken ? "every name for it is taken" : std::strerror(file.error)) << std::endl;
    }
}
