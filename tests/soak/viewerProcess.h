#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>

// The real viewer, `main -p LINK -s`, run without a display in its own folder, with both output
// streams going to files there so that minutes of progress lines cannot fill a pipe.
class ViewerProcess {
public:
    ViewerProcess(const std::string& binary, const std::filesystem::path& link,
                  const std::filesystem::path& folder);
    ~ViewerProcess();
    ViewerProcess(const ViewerProcess&) = delete;
    ViewerProcess& operator=(const ViewerProcess&) = delete;

    // Times the viewer has printed `text` on standard output so far.
    int countInOut(const std::string& text) const;
    // Waits until that count reaches `count`; false when the time ran out first.
    bool waitForCount(const std::string& text, int count, std::chrono::milliseconds timeout) const;

    // Sends SIGTERM and waits: the exit status (128 + n for signal n, -1 when it had to be
    // killed) and the peak resident memory of the viewer in KiB.
    int stop(std::chrono::milliseconds timeout, long& peakRssKiB);

    std::string errText() const;

private:
    pid_t pid_ = -1;
    std::filesystem::path outFile_;
    std::filesystem::path errFile_;
};
