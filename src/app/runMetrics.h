#pragma once

#include <functional>
#include <memory>

class FrameFeed;
class Publishing;
class Receiver;
class RecordingFile;
struct MetricsSample;
struct FrameRate;

// What /metrics tells beyond the HTTP server's own counts and the newest frame: reception's
// counts, the frame rate, the broker's tally and the recording's count. Made on the main thread before the
// server starts; its source is then called on the server's loop thread, and the receiver, the publishing, the
// recording and the feed must outlive the server.
class RunMetrics {
public:
    RunMetrics(const Receiver& receiver, const Publishing& publishing, const RecordingFile& recording);
    ~RunMetrics();
    RunMetrics(const RunMetrics&) = delete;
    RunMetrics& operator=(const RunMetrics&) = delete;

    // Counts the frames of the feed as they come, for the frame rate. Before frames are fed.
    void watch(FrameFeed& feed);
    // Fills in what the server does not keep.
    std::function<void(MetricsSample&)> source() const;

private:
    const Receiver& receiver_;
    const Publishing& publishing_;
    const RecordingFile& recording_;
    std::shared_ptr<FrameRate> rate_;
};
