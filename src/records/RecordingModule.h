#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "records/FrameSink.h"

// The recording as the viewer holds it: an output of the frames received that the end finishes
// and that counts what it wrote. The viewer gets it from the recording module, a shared object
// that it loads only when --record is given: libavformat and libavcodec bring about ninety more
// libraries whose pages (some 17 MB of resident memory) a run without a recording has no use for.
class RecordingOutput : public FrameSink {
public:
    struct Tally {
        std::uint64_t recorded = 0;
        std::uint64_t notRecorded = 0;
    };

    // Waits until `deadline` for the frames queued to be written and the file to be closed,
    // then tells what was not recorded that no notice has told yet. Once only.
    virtual void finish(std::chrono::steady_clock::time_point deadline) = 0;
    // Any thread.
    virtual Tally tally() const = 0;
};

// What the recording is asked for: the file, what its tags say about the run, and where its
// notices go (standard error).
struct RecordingRequest {
    std::string path;
    std::string viewer;        // the program and its version
    std::string device;        // the head's serial device
    std::string startUtc;      // ISO 8601, when the recording began
    std::string lineSettings;  // the serial line's settings
    std::function<void(const std::string&)> tell;
};

// The module's one entry point, looked up by name once it is loaded: creates the file, never
// replacing one, and starts its recorder. Null, with one line naming what failed in `problem`,
// when the file cannot be created. The caller owns what it gives and deletes it while the module
// is still loaded.
extern "C" RecordingOutput* profilometer_open_recording(const RecordingRequest& request,
                                                        std::string& problem);
using OpenRecording = decltype(&profilometer_open_recording);
inline constexpr const char* openRecordingName = "profilometer_open_recording";
