#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "os/BoundedQueue.h"

// The newlines of a text, at least one: the units a dropped text takes with it.
std::uint64_t unitsOf(const std::string& text);

// An output of texts that the desktop can hold up (standard output into a pipe nobody reads, a
// CSV FIFO whose reader stopped reading): a BoundedQueue of texts, counted by their lines, whose
// limit is on their bytes. A failed write (EPIPE: the reader has gone) is told once with its
// errno, and nothing more is written to that output.
class OutputQueue {
public:
    // Writes one text whole on the queue's thread; false with errno set when the output failed.
    using Writer = std::function<bool(const std::string&)>;
    // Where the queue's notices go (standard error); called on the thread that pushes, or on
    // the queue's thread for a failure, never with the queue's lock held.
    using Teller = std::function<void(const std::string&)>;

    struct Names {
        std::string output;   // "Standard output", "CSV file run.csv"
        std::string units;    // what the texts are made of, counted by their newlines: "lines", "rows"
        std::string failure;  // how a failed write is told: "Failed to write CSV file run.csv"
    };

    // Room enough for seconds of distance lines, rows or a few raw dumps.
    static constexpr std::size_t defaultCapacity = 1u << 20;

    OutputQueue(Names names, Writer writer, Teller tell, std::size_t capacity = defaultCapacity);

    // Hands a text over to be written; false when it was dropped because the queue is full
    // (a text is always taken while the queue is empty, however long) or the output has failed.
    bool push(std::string text) { return queue_.push(std::move(text)); }

    // Waits until `deadline` for every text taken to be written, then ends the queue's thread.
    // A thread still stuck in a write is left to the end of the process; what it had not
    // written counts as lost. Once only; push drops everything after it.
    void finish(std::chrono::steady_clock::time_point deadline) { queue_.finish(deadline); }

    // Units dropped or left unwritten (after a failure, or at finish), told or not.
    std::uint64_t lost() const { return queue_.lost(); }
    // Units lost that no notice has told yet, after finish: the run's end says them.
    std::uint64_t untold() const { return queue_.untold(); }
    const Names& names() const { return names_; }
    // The line that says them; empty when there are none.
    std::string untoldNotice() const { return queue_.untoldNotice(); }

private:
    struct TextMeasure {
        static std::size_t bytes(const std::string& text) { return text.size(); }
        static std::uint64_t units(const std::string& text) { return unitsOf(text); }
    };

    const Names names_;
    BoundedQueue<std::string, TextMeasure> queue_;
};

// One line on standard error telling what `queue` lost that its notices have not told yet;
// nothing when it lost nothing more. After finish.
void tellUntold(const OutputQueue& queue);
