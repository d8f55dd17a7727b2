#include "record/Recorder.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "os/threadWithoutSignals.h"

namespace {
// About two seconds of frames at the head's pace, and a bound on their bytes.
constexpr std::size_t queueFrames = 64;
constexpr std::size_t queueBytes = 32u << 20;
// A stream that pauses this long has its last cluster handed to the file, so that a kill
// during the pause loses nothing already received.
constexpr auto idleFlush = std::chrono::milliseconds(250);
}  // namespace

struct Recorder::State {
    State(std::unique_ptr<MatroskaWriter> writer, const std::string& path, Teller tell)
        : writer(std::move(writer)), path(path), name("Recording " + path), tell(std::move(tell)) {}

    const std::unique_ptr<MatroskaWriter> writer;  // used on the recorder's thread only
    const std::string path;
    const std::string name;  // how the notices begin: "Recording run.mkv"
    const Teller tell;

    // Everything below is guarded by mutex; the receiving thread and the recorder's share it.
    std::mutex mutex;
    std::condition_variable work;  // a frame was queued, or finish began
    std::condition_variable done;  // the file was closed
    std::deque<RecordedFrame> frames;
    std::size_t bytes = 0;
    bool failed = false;
    bool finishing = false;
    bool closed = false;
    std::uint64_t dropping = 0;  // frames dropped since the last one queued
    std::uint64_t recorded = 0;
    std::uint64_t lost = 0;
    std::uint64_t told = 0;
    std::thread thread;  // started by the constructor, joined or detached by finish
};

Recorder::Recorder(std::unique_ptr<MatroskaWriter> writer, const std::string& path, Teller tell)
    : state_(std::make_shared<State>(std::move(writer), path, std::move(tell))) {
    state_->thread = threadWithoutSignals(writeAll, state_);
}

Recorder::~Recorder() { finish(std::chrono::steady_clock::now() + std::chrono::seconds(1)); }

void Recorder::take(RecordedFrame frame) {
    State& state = *state_;
    std::string notice;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.finishing || state.failed) {
            // The failure has been told once; what follows is only counted.
            ++state.lost;
            return;
        }
        // Once it drops, the recording takes frames again only when it has written all it had:
        // a disk that takes a frame now and then has not caught up.
        std::size_t size = frame.jpeg ? frame.jpeg->size() : 0;
        bool full = state.dropping > 0 ? !state.frames.empty()
                                       : state.frames.size() >= queueFrames ||
                                             (!state.frames.empty() && state.bytes + size > queueBytes);
        if (full) {
            if (state.dropping == 0)
                notice = state.name + " is not keeping up: its frames are dropped until it does";
            ++state.dropping;
            ++state.lost;
        } else {
            if (state.dropping > 0) {
                notice = state.name + " keeps up again: " + std::to_string(state.dropping) +
                         " frames were dropped";
                state.told += state.dropping;
                state.dropping = 0;
            }
            state.bytes += size;
            state.frames.push_back(std::move(frame));
            state.work.notify_one();
        }
    }
    if (!notice.empty()) state.tell(notice);
}

void Recorder::frameReceived(const ReceivedFrame& frame) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(frame.record.sinceStart).count();
    take({frame.jpeg, ms, frame.record.distance, frame.record.distanceFresh});
}

namespace {
// A write failed: what is still queued is lost with it, take drops every frame that follows,
// and the failure is told once, without the lock.
template <typename State>
void writeFailed(State& state, std::unique_lock<std::mutex>& lock, const std::string& problem,
                 std::uint64_t alsoLost) {
    state.failed = true;
    state.lost += alsoLost + state.frames.size();
    state.frames.clear();
    state.bytes = 0;
    lock.unlock();
    state.tell("Failed to write recording " + state.path + ": " + problem + "; no more frames are recorded");
    lock.lock();
}
}  // namespace

void Recorder::writeAll(const std::shared_ptr<State>& shared) {
    State& state = *shared;
    bool flushed = true;
    std::unique_lock<std::mutex> lock(state.mutex);
    for (;;) {
        if (!state.work.wait_for(lock, idleFlush, [&] { return !state.frames.empty() || state.finishing; })) {
            if (flushed || state.failed) continue;
            lock.unlock();
            std::string problem = state.writer->flush();
            lock.lock();
            flushed = true;
            if (!problem.empty()) writeFailed(state, lock, problem, 0);
            continue;
        }
        if (state.frames.empty()) break;  // finishing, with everything written
        RecordedFrame frame = std::move(state.frames.front());
        state.frames.pop_front();
        state.bytes -= frame.jpeg ? frame.jpeg->size() : 0;
        lock.unlock();
        std::string problem = state.writer->write(frame);
        flushed = false;
        lock.lock();
        if (problem.empty()) {
            ++state.recorded;
        } else {
            writeFailed(state, lock, problem, 1);
        }
    }
    lock.unlock();
    std::string problem = state.writer->close();
    lock.lock();
    state.closed = true;
    state.done.notify_all();
    if (!problem.empty() && !state.failed) {
        lock.unlock();
        state.tell("Failed to close recording " + state.path + ": " + problem);
    }
}

void Recorder::finish(std::chrono::steady_clock::time_point deadline) {
    State& state = *state_;
    std::uint64_t untold = 0;
    bool closed = false;
    {
        std::unique_lock<std::mutex> lock(state.mutex);
        if (state.finishing) return;
        state.finishing = true;
        state.work.notify_one();
        closed = state.done.wait_until(lock, deadline, [&] { return state.closed; });
        if (!closed) {
            state.lost += state.frames.size();
            state.frames.clear();
        }
        untold = state.lost - state.told;
        state.told = state.lost;
    }
    // A thread stuck in a write cannot be joined; it holds its own share of the state and ends
    // with the process.
    if (closed) {
        state.thread.join();
    } else {
        state.thread.detach();
    }
    if (untold > 0) state.tell(state.name + ": " + std::to_string(untold) + " frames were not recorded");
}

Recorder::Tally Recorder::tally() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return {state_->recorded, state_->lost};
}
