#include "os/ConsoleQueues.h"

#include <signal.h>
#include <unistd.h>

#include <iostream>
#include <string>

#include "os/journalStream.h"
#include "os/writeAll.h"

namespace {
// An unbuffered stream buffer whose text gathers per thread, so that two threads printing at
// once never mix within a line, and goes to the queue a line at a time when the stream is
// flushed (std::endl; std::cerr after every insertion). A line without its newline waits for it.
class QueuedStreamBuf : public std::streambuf {
public:
    QueuedStreamBuf(OutputQueue& queue, int slot) : queue_(queue), slot_(slot) {}

protected:
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            pending().push_back(traits_type::to_char_type(c));
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        pending().append(text, static_cast<std::size_t>(count));
        return count;
    }
    int sync() override {
        std::string& text = pending();
        std::size_t end = text.rfind('\n');
        if (end != std::string::npos) {
            queue_.push(text.substr(0, end + 1));
            text.erase(0, end + 1);
        }
        return 0;
    }

private:
    std::string& pending() {
        thread_local std::string texts[2];
        return texts[slot_];
    }

    OutputQueue& queue_;
    const int slot_;
};

OutputQueue::Writer writerTo(int fd) {
    return [fd](const std::string& text) {
        return writeAll(fd, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    };
}

// Every line that goes to the journal carries its priority; only the queue's thread pays for it.
OutputQueue::Writer journalWriterTo(int fd) {
    return [fd](const std::string& text) {
        std::string marked = withJournalPriorities(text);
        return writeAll(fd, reinterpret_cast<const unsigned char*>(marked.data()), marked.size());
    };
}

void tellOnErrors(const std::string& line) { std::cerr << line << std::endl; }
}  // namespace

ConsoleQueues::ConsoleQueues(int outputFd, int errorFd) {
    // A reader that has gone away is a failed write of that output (EPIPE), told once; the
    // signal's default would end the viewer with the head's line left raw.
    ::signal(SIGPIPE, SIG_IGN);
    output_ = std::make_unique<OutputQueue>(
        OutputQueue::Names{"Standard output", "lines", "Failed to write standard output"}, writerTo(outputFd),
        tellOnErrors);
    errors_ = std::make_unique<OutputQueue>(
        OutputQueue::Names{"Standard error", "lines", "Failed to write standard error"},
        isJournalStream(errorFd) ? journalWriterTo(errorFd) : writerTo(errorFd),
        // Standard error's own notices cannot wait for it: they go with its queue or not at all.
        tellOnErrors);
    outputBuffer_ = std::make_unique<QueuedStreamBuf>(*output_, 0);
    errorBuffer_ = std::make_unique<QueuedStreamBuf>(*errors_, 1);
    originalOutput_ = std::cout.rdbuf(outputBuffer_.get());
    originalErrors_ = std::cerr.rdbuf(errorBuffer_.get());
}

// On an early way out (status 1) the messages still reach a terminal or a pipe that is read.
ConsoleQueues::~ConsoleQueues() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    output_->finish(deadline);
    errors_->finish(deadline);
    std::cout.rdbuf(originalOutput_);
    std::cerr.rdbuf(originalErrors_);
}

void ConsoleQueues::finishOutput(std::chrono::steady_clock::time_point deadline) {
    std::cout << std::flush;
    output_->finish(deadline);
    tellUntold(*output_);
}

void ConsoleQueues::finishErrors(std::chrono::steady_clock::time_point deadline) {
    errors_->finish(deadline);
}
