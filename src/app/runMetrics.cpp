/*
 * Gathers figures from the receiver, the publisher, the recording and its own frame window into
 * one metrics sample. The window is filled on the receiving thread and read on the server's, so it
 * sits behind a mutex; the other figures are fetched from their owners at each call.
 */
#include "app/runMetrics.h"

#include <chrono>
#include <mutex>

#include "app/publishing.h"
#include "app/recordingFile.h"
#include "display/window/distanceHistory.h"
#include "link/FrameFeed.h"
#include "link/Receiver.h"
#include "serve/metricsText.h"

// The frames of the last second. Added to by the receiving thread (the feed's every-frame
// reader), read by the server's loop thread; both under mutex.
struct FrameRate {
    std::mutex mutex;
    DistanceHistory lastSecond{std::chrono::seconds(1)};
};

RunMetrics::RunMetrics(const Receiver& receiver, const Publishing& publishing, const RecordingFile& recording)
    : receiver_(receiver),
      publishing_(publishing),
      recording_(recording),
      rate_(std::make_shared<FrameRate>()) {}

RunMetrics::~RunMetrics() = default;

void RunMetrics::watch(FrameFeed& feed) {
    // Captures the shared window and not this, so the reader left in the feed stays valid even
    // after this object is gone.
    feed.addEveryFrameReader([rate = rate_](const FedFrame& frame) {
        std::lock_guard<std::mutex> lock(rate->mutex);
        rate->lastSecond.add(SteadyClock::now(), frame.record.distance);
    });
}

std::function<void(MetricsSample&)> RunMetrics::source() const {
    // Captures this, so the object must outlive the returned function.
    return [this](MetricsSample& sample) {
        const ReceptionCounts& counts = receiver_.receptionCounts();
        // Relaxed is enough: each count stands alone and no other data is read on the strength of
        // it.
        sample.reconnects = counts.reconnects.load(std::memory_order_relaxed);
        sample.trailerMisses = counts.trailerMisses.load(std::memory_order_relaxed);
        if (std::optional<Publishing::Counts> published = publishing_.counts()) {
            sample.mqttPublished = published->published;
            sample.mqttNotDelivered = published->notDelivered;
        }
        {
            // The inner scope releases the lock before the recording is asked for its count, so
            // the receiving thread is not held up by that call.
            std::lock_guard<std::mutex> lock(rate_->mutex);
            sample.framesPerSecond = rate_->lastSecond.framesInLastSecond(SteadyClock::now());
        }
        if (std::optional<std::uint64_t> recorded = recording_.framesRecorded())
            sample.framesRecorded = static_cast<long>(*recorded);
    };
}
