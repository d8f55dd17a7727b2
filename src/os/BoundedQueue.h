#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "os/threadWithoutSignals.h"

// How a queue's notices name its output and what it is made of.
struct QueueNames {
    std::string output;     // "Standard output", "CSV file run.csv", "Recording run.mkv"
    std::string units;      // "lines", "rows", "frames"
    std::string failure;    // leads a failed write's notice: "Failed to write CSV file run.csv"
    std::string stopped;    // ends it: "no more rows are written to it"
    std::string closing;    // leads a failed close's notice: "Failed to close recording run.mkv"
    std::string unwritten;  // what the end says of the units lost untold: "were not written"
};

// An output that the desktop can hold up (a pipe nobody reads, a FIFO whose reader stopped, a
// slow or full disk) must never hold up the head's reception: its items go through this bounded
// queue to a thread of its own, which alone may wait in a write. An item
// that does not fit is dropped and counted; the first drop of a run of drops and the end of the
// run are told in one line each. A failed write is told once, and nothing more is written to that
// output. The end waits for what is queued until a deadline and leaves a writer that is stuck to
// the end of the process.
//
// `Measure` tells what an item weighs: Measure::bytes(item) against the bound, and
// Measure::units(item), what a drop or a loss counts (lines, rows, frames).
template <typename Item, typename Measure>
class BoundedQueue {
public:
    // Where the notices go (standard error); called on the thread that pushes, or on the queue's
    // thread for a failure, never with the queue's lock held.
    using Teller = std::function<void(const std::string&)>;

    using Names = QueueNames;

    // The output's calls, each made on the queue's thread without the lock. Each gives the
    // empty text when it succeeded, else the reason.
    struct Output {
        std::function<std::string(const Item&)> write;
        // When given: called once the queue has stayed empty for `idle` after a write, so that
        // what the output buffers reaches its file during a pause.
        std::function<std::string()> flush;
        std::chrono::milliseconds idle{0};
        // When given: called once after the last item, at the end.
        std::function<std::string()> close;
    };

    // An item is always taken while the queue is empty, however big.
    struct Bounds {
        std::size_t bytes = 0;
        std::size_t items = std::numeric_limits<std::size_t>::max();
    };

    BoundedQueue(Names names, Output output, Teller tell, Bounds bounds)
        : state_(std::make_shared<State>(std::move(names), std::move(output), std::move(tell), bounds)) {
        state_->thread = threadWithoutSignals(run, state_);
    }
    ~BoundedQueue() { finish(std::chrono::steady_clock::now() + std::chrono::milliseconds(200)); }
    BoundedQueue(const BoundedQueue&) = delete;
    BoundedQueue& operator=(const BoundedQueue&) = delete;

    // Hands an item over to be written; false when it was dropped because the queue is full or
    // the output has failed or ended.
    bool push(Item item);

    // Waits until `deadline` for every item taken to be written (taking more meanwhile) and the
    // output closed, then ends the queue's thread. A thread still stuck in a call is left to the
    // end of the process; what it had not written counts as lost. Once only; push drops
    // everything after it.
    void finish(std::chrono::steady_clock::time_point deadline);

    // Units dropped or left unwritten (after a failure, or at finish), told or not.
    std::uint64_t lost() const {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->lost;
    }
    // Units lost that no notice has told yet; after finish, the run's end says them.
    std::uint64_t untold() const {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->lost - state_->told;
    }
    // Units written.
    std::uint64_t written() const {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->written;
    }
    const Names& names() const { return state_->names; }
    // The line that tells the units lost untold, empty when there are none.
    std::string untoldNotice() const {
        std::uint64_t count = untold();
        if (count == 0) return {};
        return names().output + ": " + std::to_string(count) + " " + names().units + " " + names().unwritten;
    }

private:
    struct State {
        State(Names names, Output output, Teller tell, Bounds bounds)
            : names(std::move(names)), output(std::move(output)), tell(std::move(tell)), bounds(bounds) {}

        const Names names;
        const Output output;  // called on the queue's thread only
        const Teller tell;
        const Bounds bounds;

        // Everything below is guarded by mutex; pushers and the queue's thread share it.
        std::mutex mutex;
        std::condition_variable work;  // an item was queued, or finish began
        std::condition_variable done;  // the queue ran empty, or the output was closed
        // Items taken and not yet written; the front one is being written while `busy`. Only the
        // queue's thread removes items, so the front stays in place during its write.
        std::deque<Item> items;
        std::size_t bytes = 0;
        bool busy = false;       // the queue's thread is in one of the output's calls
        bool failed = false;     // a call failed: nothing more is written
        bool finishing = false;  // finish began: nothing more is taken
        bool abandoned = false;  // finish gave up waiting: the thread ends at its next look
        bool closed = false;
        std::uint64_t dropping = 0;  // units dropped since the last item taken
        std::uint64_t written = 0;
        std::uint64_t lost = 0;
        std::uint64_t told = 0;
        std::thread thread;  // started by the constructor, joined or detached by finish
    };

    static bool full(const State& state, std::size_t size);
    static std::string call(State& state, std::unique_lock<std::mutex>& lock,
                            const std::function<std::string()>& what);
    static void failed(State& state, std::unique_lock<std::mutex>& lock, const std::string& reason);
    static void loseQueued(State& state);
    static void run(const std::shared_ptr<State>& shared);

    // Shared with the queue's thread, which may outlive this object when it is stuck in a call.
    std::shared_ptr<State> state_;
};

#include "os/BoundedQueueMethods.h"
