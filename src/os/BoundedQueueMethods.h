#pragma once

// The methods of BoundedQueue, a template: included by its header alone.

template <typename Item, typename Measure>
bool BoundedQueue<Item, Measure>::full(const State& state, std::size_t size) {
    if (state.items.empty()) return false;
    // Once it drops, an output takes items again only when it has written all it had: a reader
    // that takes a line now and then has not caught up.
    if (state.dropping > 0) return true;
    return state.items.size() >= state.bounds.items || state.bytes + size > state.bounds.bytes;
}

template <typename Item, typename Measure>
bool BoundedQueue<Item, Measure>::push(Item item) {
    State& state = *state_;
    std::string notice;
    bool taken = false;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        std::uint64_t units = Measure::units(item);
        std::size_t size = Measure::bytes(item);
        if (state.finishing || state.failed) {
            // The failure has been told once; what follows is only counted.
            state.lost += units;
            return false;
        }
        if (full(state, size)) {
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
            state.bytes += size;
            state.items.push_back(std::move(item));
            state.work.notify_one();
            taken = true;
        }
    }
    if (!notice.empty()) state.tell(notice);
    return taken;
}

// One of the output's calls, made without the lock.
template <typename Item, typename Measure>
std::string BoundedQueue<Item, Measure>::call(State& state, std::unique_lock<std::mutex>& lock,
                                              const std::function<std::string()>& what) {
    state.busy = true;
    lock.unlock();
    std::string problem = what();
    lock.lock();
    state.busy = false;
    return problem;
}

// Counts what is queued as lost. The items stay: the front one may be in a write still.
template <typename Item, typename Measure>
void BoundedQueue<Item, Measure>::loseQueued(State& state) {
    for (const Item& unwritten : state.items) state.lost += Measure::units(unwritten);
}

// A call failed: what is still queued is lost with it, push drops every item that follows, and
// the failure is told once, without the lock.
template <typename Item, typename Measure>
void BoundedQueue<Item, Measure>::failed(State& state, std::unique_lock<std::mutex>& lock,
                                         const std::string& reason) {
    state.failed = true;
    loseQueued(state);
    state.items.clear();
    state.bytes = 0;
    state.done.notify_all();
    lock.unlock();
    state.tell(state.names.failure + ": " + reason + "; " + state.names.stopped);
    lock.lock();
}

template <typename Item, typename Measure>
void BoundedQueue<Item, Measure>::run(const std::shared_ptr<State>& shared) {
    State& state = *shared;
    auto ready = [&] { return !state.items.empty() || state.finishing; };
    bool flushed = true;
    std::unique_lock<std::mutex> lock(state.mutex);
    for (;;) {
        if (flushed || !state.output.flush) {
            state.work.wait(lock, ready);
        } else if (!state.work.wait_for(lock, state.output.idle, ready)) {
            flushed = true;
            std::string problem = state.failed ? std::string() : call(state, lock, state.output.flush);
            // Left to the end of the process by finish: the streams notices would go to may be gone.
            if (state.abandoned) return;
            if (!problem.empty()) failed(state, lock, problem);
            continue;
        }
        if (state.abandoned) return;
        if (state.items.empty()) break;  // finishing, with everything written
        std::string problem = call(state, lock, [&] { return state.output.write(state.items.front()); });
        flushed = false;
        if (state.abandoned) return;
        if (!problem.empty()) {
            failed(state, lock, problem);
            continue;
        }
        state.written += Measure::units(state.items.front());
        state.bytes -= Measure::bytes(state.items.front());
        state.items.pop_front();
        if (state.items.empty()) state.done.notify_all();
    }
    std::string problem = state.output.close ? call(state, lock, state.output.close) : std::string();
    if (state.abandoned) return;
    state.closed = true;
    state.done.notify_all();
    if (!problem.empty() && !state.failed) {
        lock.unlock();
        state.tell(state.names.closing + ": " + problem);
    }
}

template <typename Item, typename Measure>
void BoundedQueue<Item, Measure>::finish(std::chrono::steady_clock::time_point deadline) {
    State& state = *state_;
    bool stuck = false;
    {
        std::unique_lock<std::mutex> lock(state.mutex);
        if (state.finishing) return;
        // What is pushed while the queue drains is still taken: a last line printed meanwhile
        // goes out with the rest.
        state.done.wait_until(lock, deadline, [&] { return state.items.empty(); });
        state.finishing = true;
        state.work.notify_one();
        if (!state.done.wait_until(lock, deadline, [&] { return state.closed; })) {
            state.abandoned = true;
            loseQueued(state);
            stuck = state.busy;
            state.work.notify_one();
        }
    }
    // A thread stuck in a call cannot be joined; it holds its own share of the state and ends
    // with the process.
    if (stuck) {
        state.thread.detach();
    } else {
        state.thread.join();
    }
}
