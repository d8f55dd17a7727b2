#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "os/BoundedQueue.h"
#include "record/MatroskaWriter.h"
#include "record/RecordedFrame.h"
#include "records/RecordingModule.h"

// The recording's muxer on a thread of its own, behind a bounded queue: a disk that is slow or
// full drops frames from the recording, never from reception, saving or the window. The drops
// are counted; the first of a run of drops and its end are told in one line each, and so is a
// failed write, after which nothing more is recorded. As an output of the receiver, it is called
// by the receiving thread and blocks on nothing but its queue's lock, which the muxer's thread
// holds only to take a frame off.
class Recorder : public RecordingOutput {
public:
    // Where the notices go (standard error); called on the thread that takes the frame, or on
    // the recorder's thread for a failure, never with the queue's lock held.
    using Teller = std::function<void(const std::string&)>;

    // The writer's file, created already at `path`, which the notices name.
    Recorder(std::unique_ptr<MatroskaWriter> writer, const std::string& path, Teller tell);
    ~Recorder() override;
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // The receiving thread, for every frame received. Never waits: the frame is queued, or
    // dropped and counted when the queue is full or the file has failed.
    void take(RecordedFrame frame);
    // The same for a frame as the receiver hands it over: its time in the recording is the one
    // its CSV row has.
    void frameReceived(const ReceivedFrame& frame) override;

    // Waits until `deadline` for the frames queued to be written and the file to be closed,
    // then tells what was not recorded that no notice has told yet. A thread still stuck in a
    // write is left to the end of the process; what it had not written counts as not recorded.
    // Once only; take drops everything after it.
    void finish(std::chrono::steady_clock::time_point deadline) override;

    Tally tally() const override;

private:
    struct FrameMeasure {
        static std::size_t bytes(const RecordedFrame& frame) { return frame.jpeg ? frame.jpeg->size() : 0; }
        static std::uint64_t units(const RecordedFrame&) { return 1; }
    };

    Teller tell_;            // for the last notice of finish
    bool finished_ = false;  // finish has told what was not recorded; the thread that ends the run only
    // Its calls hold their own share of the writer: a thread stuck in a write may outlive this.
    BoundedQueue<RecordedFrame, FrameMeasure> queue_;
};
