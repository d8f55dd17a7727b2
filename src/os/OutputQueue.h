#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

// An output that the desktop can hold up (standard output into a pipe nobody reads, a CSV FIFO
// whose reader stopped reading) must never hold up the head's reception: its texts go through
// a bounded queue to a thread of its own, which alone may wait in a write. A text that does not
// fit is dropped and counted; the first drop of a run of drops and the end of the run are told
// in one line each. A failed write (EPIPE: the reader has gone) is told once, and nothing more
// is written to that output.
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
    ~OutputQueue();
    OutputQueue(const OutputQueue&) = delete;
    OutputQueue& operator=(const OutputQueue&) = delete;

    // Hands a text over to be written; false when it was dropped because the queue is full
    // (a text is always taken while the queue is empty, however long) or the output has failed.
    bool push(std::string text);

    // Waits until `deadline` for every text taken to be written, then ends the queue's thread.
    // A thread still stuck in a write is left to the end of the process; what it had not
    // written counts as lost. Once only; push drops everything after it.
    void finish(std::chrono::steady_clock::time_point deadline);

    // Units dropped or left unwritten (after a failure, or at finish), told or not.
    std::uint64_t lost() const;
    // Units lost that no notice has told yet, after finish: the run's end says them.
    std::uint64_t untold() const;
    const Names& names() const;

private:
    struct State;
    static void writeAll(const std::shared_ptr<State>& state);

    // Shared with the queue's thread, which may outlive this object when it is stuck in a write.
    std::shared_ptr<State> state_;
};

// The newlines of a text, at least one: the units a dropped text takes with it.
std::uint64_t unitsOf(const std::string& text);

// One line on standard error telling what `queue` lost that its notices have not told yet;
// nothing when it lost nothing more. After finish.
void tellUntold(const OutputQueue& queue);
