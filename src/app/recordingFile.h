#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/commandLine.h"

class Receiver;
class RecordingOutput;

// The run recorded to a Matroska file (--record): every frame received, as received, with its
// time and distance, muxed on a thread of its own. Made ready before the head is opened, so that
// a file that cannot be created ends the run at once.
class RecordingFile {
public:
    RecordingFile();
    ~RecordingFile();

    // With --record: creates the file and adds the recorder to the receiver's outputs; it stays
    // here, to outlive the receiving thread. On a failure writes its reason on standard error
    // and gives false: the program then ends with status 1.
    bool start(const Settings& settings, Receiver& receiver);
    // Once the receiving thread has ended: the frames still queued are written and the file is
    // closed until `deadline`; with `summary`, the frames recorded and not on standard error.
    void end(std::chrono::steady_clock::time_point deadline, bool summary);
    // The frames written so far; nothing without a recording. From any thread once start has
    // returned.
    std::optional<std::uint64_t> framesRecorded() const;

private:
    // Made by the recording module, which start loads only for --record; shared so that this
    // file compiles where libavformat is missing. Set by start, before the threads that read the
    // count start; the recorder's count has a lock of its own.
    std::shared_ptr<RecordingOutput> recording_;
    std::string path_;
};
