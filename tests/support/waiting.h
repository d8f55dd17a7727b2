#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <thread>

// Waits until the condition holds, testing it every `interval` (0: as often as the thread gets
// to run, for states that last only a moment); false when the time runs out first. The default
// bound is a minute: it only ever runs out when the test fails, and a loaded machine can take
// seconds for what a quiet one does at once.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(60),
                std::chrono::milliseconds interval = std::chrono::milliseconds(1)) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        if (interval.count() == 0) {
            std::this_thread::yield();
        } else {
            std::this_thread::sleep_for(interval);
        }
    }
    return true;
}

// How often `piece` occurs in `text`.
inline std::size_t countOf(const std::string& text, const std::string& piece) {
    std::size_t count = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
    return count;
}
