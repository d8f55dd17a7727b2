#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "os/OutputQueue.h"
#include "records/FrameSink.h"
#include "records/frameRecord.h"

// The CSV file of the frames received (--csv): one row per frame, written through at once so
// that the file is whole while the viewer runs and after any end. Called by the receiving thread
// alone (the main thread during start-up, the worker after it), where it blocks on nothing: the
// rows are written by a queue of their own, and a FIFO whose reader stops reading drops rows
// (counted, and told when it starts and ends) instead of holding up the head's reception. Main
// finishes the file once the worker has ended.
class FrameLog : public FrameSink {
public:
    // Opens the CSV file for appending, creating it when missing; a new or empty file gets the
    // header row first, a file whose last line has no newline gets one. Never waits: a FIFO that
    // nobody reads is refused at once. One line naming what failed otherwise, empty when it is
    // open. `devicePath` is the head's: the rows must not go to its line.
    std::string openCsv(const std::string& path, const std::string& devicePath = {});

    // Queues the frame's row, once the file is open.
    void frameReceived(const ReceivedFrame& frame) override;

    // Waits until `deadline` for the rows still queued, then tells on standard error what was
    // lost that nothing told yet. After the receiving thread has ended.
    void finishCsv(std::chrono::steady_clock::time_point deadline);
    // CSV rows dropped or not written.
    std::uint64_t rowsLost() const { return rows_ ? rows_->lost() : 0; }

private:
    std::unique_ptr<OutputQueue> rows_;  // empty without --csv
    bool imageColumn_ = true;            // false for a file begun without the image column
};
