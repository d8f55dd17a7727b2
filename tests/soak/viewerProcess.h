#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>

// The real viewer, `main -p LINK -s --csv rows.csv`, run without a display in its own folder,
// with two outputs that are never read once it has opened the head: standard output into a
// pipe of one page and the CSV file a FIFO of one page, both full within seconds. Neither may
// hold up reception. Standard error goes to a file there.
class ViewerProcess {
public:
    ViewerProcess(const std::string& binary, const std::filesystem::path& link,
                  const std::filesystem::path& folder);
    ~ViewerProcess();
    ViewerProcess(const ViewerProcess&) = delete;
    ViewerProcess& operator=(const ViewerProcess&) = delete;

    // Reads standard output until the viewer has said "OPENED!" (its line set up and flushed);
    // after that nobody reads it. False when the time ran out first.
    bool waitForOpened(std::chrono::milliseconds timeout);

    // Reads what the viewer has written on its stalled standard output until it has been quiet
    // for a moment, so that the next lines it writes get through to waitForOpened. Only while
    // the head is unplugged, when the viewer writes nothing there.
    void drainOutput();

    // Sends SIGTERM and waits: the exit status (128 + n for signal n, -1 when it had to be
    // killed) and the peak resident memory of the viewer in KiB.
    int stop(std::chrono::milliseconds timeout, long& peakRssKiB);

    std::string errText() const;

private:
    pid_t pid_ = -1;
    std::filesystem::path errFile_;
    // The read ends of the stalled outputs, held open and never read.
    int stalledOutput_ = -1;
    int stalledRows_ = -1;
};
