#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "os/OutputQueue.h"
#include "records/frameRecord.h"

// What the viewer records of the frames it receives: with a CSV file, one row per frame, written
// through at once so that the file is whole while the viewer runs and after any end; and the
// tally for the summary. Used by the receiving thread alone (the main thread during start-up,
// the worker after it); main reads the tally and finishes the file once the worker has ended.
// The rows are written by a queue of their own: a FIFO whose reader stops reading drops rows
// (counted, and told when it starts and ends) instead of holding up the head's reception.
class FrameLog {
public:
    FrameLog();

    // Opens the CSV file for appending, creating it when missing; a new or empty file gets the
    // header row first, a file whose last line has no newline gets one. Never waits: a FIFO that
    // nobody reads is refused at once. One line naming what failed otherwise, empty when it is
    // open. `devicePath` is the head's: the rows must not go to its line.
    std::string openCsv(const std::string& path, const std::string& devicePath = {});

    // A whole frame was received, with its distance and the name it was saved under (empty when
    // not saved). Gives the frame's record, the row written.
    FrameRecord frameReceived(int distance, bool distanceFresh, const std::string& savedFile);

    // A frame was given up before it was whole.
    void frameDropped() { ++tally_.dropped; }

    // Waits until `deadline` for the rows still queued, then tells on standard error what was
    // lost that nothing told yet. After the receiving thread has ended.
    void finishCsv(std::chrono::steady_clock::time_point deadline);
    // CSV rows dropped or not written.
    std::uint64_t rowsLost() const { return rows_ ? rows_->lost() : 0; }

    const FrameTally& tally() const { return tally_; }

private:
    std::chrono::steady_clock::time_point start_;
    FrameTally tally_;
    std::unique_ptr<OutputQueue> rows_;  // empty without --csv
    bool imageColumn_ = true;            // false for a file begun without the image column
};
