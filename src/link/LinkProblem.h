#pragma once

#include <mutex>
#include <string>

// Why the device cannot be opened at the moment, in a few words for the window ("/dev/ttyACM0:
// No such file or directory"); empty while the line is open. Written by the thread that opens
// the device (main at start-up, the worker when it reopens), read by the overlay on the main
// thread; both under the mutex, which guards a short string copy and nothing else.
class LinkProblem {
public:
    void set(std::string text) {
        std::lock_guard<std::mutex> lock(mutex_);
        text_ = std::move(text);
    }
    std::string text() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return text_;
    }

private:
    mutable std::mutex mutex_;
    std::string text_;
};
