#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <streambuf>

#include "os/OutputQueue.h"

// Standard output and standard error of the viewer's run, written from queues (OutputQueue), so
// that a pipe or a terminal that is not read never holds up the head's reception or a stop:
// std::cout and std::cerr are pointed at them for as long as this object lives. A stream's text
// is handed over a line at a time, when the stream is flushed; a line is kept whole or dropped
// whole. Made on the main thread before any other thread starts, finished and destroyed there
// after every thread that prints has ended.
class ConsoleQueues {
public:
    // Standard output and error by default; a test gives descriptors of its own.
    explicit ConsoleQueues(int outputFd = 1, int errorFd = 2);
    ~ConsoleQueues();
    ConsoleQueues(const ConsoleQueues&) = delete;
    ConsoleQueues& operator=(const ConsoleQueues&) = delete;

    // Waits until `deadline` for standard output to be written; then tells on standard error
    // what it lost, if anything.
    void finishOutput(std::chrono::steady_clock::time_point deadline);
    // The same for standard error, last: nothing printed after it reaches the terminal.
    void finishErrors(std::chrono::steady_clock::time_point deadline);

    std::uint64_t outputLost() const { return output_->lost(); }

private:
    std::unique_ptr<OutputQueue> output_;
    std::unique_ptr<OutputQueue> errors_;
    std::unique_ptr<std::streambuf> outputBuffer_;
    std::unique_ptr<std::streambuf> errorBuffer_;
    std::streambuf* originalOutput_ = nullptr;
    std::streambuf* originalErrors_ = nullptr;
};
