#include "record/Recorder.h"

#include <utility>

namespace {
// About two seconds of frames at the head's pace, and a bound on their bytes.
constexpr std::size_t queueFrames = 64;
constexpr std::size_t queueBytes = 32u << 20;
// A stream that pauses this long has its last cluster handed to the file, so that a kill
// during the pause loses nothing already received.
constexpr auto idleFlush = std::chrono::milliseconds(250);

QueueNames namesFor(const std::string& path) {
    return {"Recording " + path,
            "frames",
            "Failed to write recording " + path,
            "no more frames are recorded",
            "Failed to close recording " + path,
            "were not recorded"};
}
}  // namespace

Recorder::Recorder(std::unique_ptr<MatroskaWriter> writer, const std::string& path, Teller tell)
    : tell_(tell),
      queue_(namesFor(path),
             [shared = std::shared_ptr<MatroskaWriter>(std::move(writer))] {
                 return BoundedQueue<RecordedFrame, FrameMeasure>::Output{
                     [shared](const RecordedFrame& frame) { return shared->write(frame); },
                     [shared] { return shared->flush(); }, idleFlush, [shared] { return shared->close(); }};
             }(),
             std::move(tell), {queueBytes, queueFrames}) {}

Recorder::~Recorder() { finish(std::chrono::steady_clock::now() + std::chrono::seconds(1)); }

void Recorder::take(RecordedFrame frame) { queue_.push(std::move(frame)); }

void Recorder::frameReceived(const ReceivedFrame& frame) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(frame.record.sinceStart).count();
    take({frame.jpeg, ms, frame.record.distance, frame.record.distanceFresh});
}

void Recorder::finish(std::chrono::steady_clock::time_point deadline) {
    bool first = !finished_;
    finished_ = true;
    queue_.finish(deadline);
    if (!first) return;
    std::string notice = queue_.untoldNotice();
    if (!notice.empty()) tell_(notice);
}

Recorder::Tally Recorder::tally() const { return {queue_.written(), queue_.lost()}; }
