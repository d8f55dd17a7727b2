#include "os/OutputQueue.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <thread>

#include "os/threadWithoutSignals.h"

std::uint64_t unitsOf(const std::string& text) {
    auto newlines = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
    return std::max<std::uint64_t>(newlines, 1);
}

struct OutputQueue::State {
    State(Names names, Writer writer, Teller tell, std::size_t capacity)
        : names(std::move(names)), writer(std::move(writer)), tell(std::move(tell)), capacity(capacity) {}

    const Names names;
    const Writer writer;  // called on the queue's thread only
    const Teller tell;
    const std::size_t capacity;

    // Everything below is guarded by mutex; pushers and the queue's thread share it.
    std::mutex mutex;
    std::condition_variable work;     // a text was queued, or finish began
    std::condition_variable written;  // the queue ran empty
    // Texts taken and not yet written; the front one is being written while `writing`. Only the
    // queue's thread removes texts, so the front stays in place during its write.
    std::deque<std::string> texts;
    std::size_t queuedBytes = 0;
    bool writing = false;
    bool failed = false;
    bool finishing = false;
    std::uint64_t dropping = 0;  // units dropped since the last text taken
    std::uint64_t lost = 0;
    std::uint64_t told = 0;
    std::thread thread;  // started by the constructor, joined or detached by finish
};

OutputQueue::OutputQueue(Names names, Writer writer, Teller tell, std::size_t capacity)
    : state_(std::make_shared<State>(std::move(names), std::move(writer), std::move(tell), capacity)) {
    state_->thread = threadWithoutSignals(writeAll, state_);
}

OutputQueue::~OutputQueue() { finish(std::chrono::steady_clock::now() + std::chrono::milliseconds(200)); }

bool OutputQueue::push(std::string text) {
    State& state = *state_;
    std::string notice;
    bool taken = false;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        std::uint64_t units = unitsOf(text);
        if (state.finishing || state.failed) {
            // The failure has been told once; what follows is only counted.
            state.lost += units;
            return false;
        }
        // Once it drops, an output takes texts again only when it has written all it had: a
        // reader that takes a line now and then has not caught up.
        bool full = state.dropping > 0
                        ? !state.texts.empty()
                        : !state.texts.empty() && state.queuedBytes + text.size() > state.capacity;
        if (full) {
            if (state.dropping == 0) {
                notice = state.names.output + " is not keeping up: its " + state.names.units +
                         " are dropped until it does";
            }
            state.dropping += units;
            state.lost += units;
        } else {
            if (state.dropping > 0) {
                notice = state.names.output + " keeps up again: " + std::to_string(state.dropping) + " " +
                         state.names.units + " were dropped";
                state.told += state.dropping;
                state.dropping = 0;
            }
            state.queuedBytes += text.size();
            state.texts.push_back(std::move(text));
            state.work.notify_one();
            taken = true;
        }
    }
    if (!notice.empty()) {
        state.tell(notice);
    }
    return taken;
}

void OutputQueue::writeAll(const std::shared_ptr<State>& shared) {
    State& state = *shared;
    for (;;) {
        const std::string* text = nullptr;
        {
            std::unique_lock<std::mutex> lock(state.mutex);
            state.work.wait(lock, [&] { return !state.texts.empty() || state.finishing; });
            if (state.finishing) {
                return;
            }
            text = &state.texts.front();
            state.writing = true;
        }
        bool ok = state.writer(*text);
        int error = errno;
        std::string notice;
        {
            std::lock_guard<std::mutex> lock(state.mutex);
            state.writing = false;
            // Left to the end of the process by finish: what happens to this write is counted
            // already, and the streams notices would go to may be gone.
            if (state.finishing) {
                return;
            }
            if (!ok) {
                state.failed = true;
                for (const std::string& unwritten : state.texts) {
                    state.lost += unitsOf(unwritten);
                }
                state.texts.clear();
                state.queuedBytes = 0;
                notice = state.names.failure + ": " + std::strerror(error) + "; no more " +
                         state.names.units + " are written to it";
            } else {
                state.queuedBytes -= state.texts.front().size();
                state.texts.pop_front();
            }
            if (state.texts.empty()) {
                state.written.notify_all();
            }
        }
        if (!notice.empty()) {
            state.tell(notice);
        }
    }
}

void OutputQueue::finish(std::chrono::steady_clock::time_point deadline) {
    State& state = *state_;
    bool stuck = false;
    {
        std::unique_lock<std::mutex> lock(state.mutex);
        if (state.finishing) {
            return;
        }
        state.written.wait_until(lock, deadline, [&] { return state.texts.empty(); });
        state.finishing = true;
        for (const std::string& unwritten : state.texts) {
            state.lost += unitsOf(unwritten);
        }
        stuck = state.writing;
        state.work.notify_one();
    }
    // A thread stuck in a write cannot be joined; it holds its own share of the state and ends
    // with the process.
    if (stuck) {
        state.thread.detach();
    } else {
        state.thread.join();
    }
}

std::uint64_t OutputQueue::lost() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->lost;
}

std::uint64_t OutputQueue::untold() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->lost - state_->told;
}

const OutputQueue::Names& OutputQueue::names() const { return state_->names; }

void tellUntold(const OutputQueue& queue) {
    std::uint64_t untold = queue.untold();
    if (untold > 0) {
        std::cerr << queue.names().output << ": " << untold << " " << queue.names().units
                  << " were not written" << std::endl;
    }
}
