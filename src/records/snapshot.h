#pragma once

#include <condition_variable>
#include <ctime>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The name of a snapshot taken at `local` time (with its milliseconds) of a frame at
// `distance` mm: snapshot_2026-12-22_09-30-15.123_250_mm.jpg. Attempt 0 is the plain name;
// attempt n > 0, used when that name is taken, inserts "-n" after the time.
std::string snapshotFileName(const std::tm& local, int milliseconds, int distance, int attempt);

// Saves the frames the user asks for with S, on a thread of its own (started with the first) so that neither
// the render loop nor the worker waits for the disk. Never replaces a file: a name that is taken gets the
// next attempt's. Prints "Snapshot saved as PATH" on standard output, or one line naming the
// failure on standard error.
class OutputFolder;

class SnapshotWriter {
public:
    // The folder must outlive the writer.
    explicit SnapshotWriter(OutputFolder& folder);
    // Writes what is still queued, then ends the thread.
    ~SnapshotWriter();
    SnapshotWriter(const SnapshotWriter&) = delete;
    SnapshotWriter& operator=(const SnapshotWriter&) = delete;

    // Any thread: queues the frame's bytes, named from the time of this call. Refused, with a
    // line on standard error, for the start-up picture (distance -1) and while the snapshots
    // still queued hold more than maxQueuedBytes.
    void save(std::vector<unsigned char> bytes, int distance);

    static constexpr std::size_t maxQueuedBytes = 32u << 20;

private:
    struct Request {
        std::vector<unsigned char> bytes;
        int distance;
        std::timespec taken;
    };
    void run();
    void write(const Request& request) const;

    OutputFolder& folder;
    // Requests not yet written, and the end of the thread. Written by save and the destructor,
    // read and emptied by the writing thread; all under mutex.
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Request> queued;
    std::size_t queuedBytes = 0;  // the bytes of the requests queued and the one being written
    bool ending = false;
    // Started by the first save, joined by the destructor; both under mutex or after.
    std::thread writer;
};
