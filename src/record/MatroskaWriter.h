#pragma once

#include <memory>
#include <string>

#include "record/RecordedFrame.h"

// Writes a recording with libavformat's Matroska muxer: the frames as an MJPEG video track,
// each packet the frame's bytes exactly as received, timed by its reception in milliseconds
// (Matroska's own unit, which the muxer keeps); and the distances as a text subtitle track, one
// event per frame at the frame's time, lasting until the next frame (distanceSubtitle's text).
//
// A frame's subtitle is written when the next frame comes (only then is its length known), so
// the file holds each frame's video packet, then its subtitle, then the next frame. The muxer
// starts a cluster at least every half second and each one goes to the file as soon as it is
// whole, so that a file whose writer was killed still plays up to its last whole cluster.
//
// Used by one thread at a time: the recorder's.
class MatroskaWriter {
public:
    // What the file's tags say about the run.
    struct Tags {
        std::string viewer;        // the program and its version
        std::string device;        // the head's serial device
        std::string startUtc;      // ISO 8601, when the recording began
        std::string lineSettings;  // the serial line's settings
    };

    MatroskaWriter();
    ~MatroskaWriter();
    MatroskaWriter(const MatroskaWriter&) = delete;
    MatroskaWriter& operator=(const MatroskaWriter&) = delete;

    // Creates the file, never replacing one, and gets the muxer ready. One line naming what
    // failed, empty when the file is open.
    std::string create(const std::string& path, const Tags& tags);

    // The frame, with the header before the first one and the subtitle of the frame before it.
    // Empty, or why the file could not be written; nothing more is written after a failure.
    std::string write(const RecordedFrame& frame);
    // Ends the cluster under way and hands it to the file: nothing more is waiting in memory
    // but the last frame's subtitle. For a pause in the stream.
    std::string flush();
    // The last subtitle, the index and the duration; then closes the file. Empty or why not.
    std::string close();

private:
    struct Muxer;
    std::unique_ptr<Muxer> muxer_;
};
