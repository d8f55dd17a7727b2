#pragma once

#include <memory>
#include <optional>
#include <string>

#include "record/RecordedFrame.h"

// Reads a recording that MatroskaWriter made, frame by frame, with libavformat's demuxer: each
// frame's bytes as they were received, its time and its distance, read back exactly from its
// subtitle. A file cut short (its writer killed, its disk full) gives its frames up to where
// it ends; a frame whose subtitle was lost keeps the distance before it, as held.
class MatroskaReader {
public:
    // Opens the file and finds its MJPEG track. Throws one line naming the file and the reason.
    explicit MatroskaReader(const std::string& path);
    ~MatroskaReader();
    MatroskaReader(const MatroskaReader&) = delete;
    MatroskaReader& operator=(const MatroskaReader&) = delete;

    // The next frame in the file's order; nothing after the last.
    std::optional<RecordedFrame> next();

private:
    struct Demuxer;
    std::unique_ptr<Demuxer> demuxer_;
};
