/*
 * Fits a byte-bounded BoundedQueue to texts counted by their newlines, turning a writer's false
 * into the reason its notices give.
 */
#include "os/OutputQueue.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <utility>

std::uint64_t unitsOf(const std::string& text) {
    auto newlines = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
    // "a\nb\n" counts 2; a text without a newline counts 1, so its loss still shows.
    return std::max<std::uint64_t>(newlines, 1);
}

namespace {
QueueNames queueNames(const OutputQueue::Names& names) {
    return {names.output, names.units,       names.failure, "no more " + names.units + " are written to it",
            {},           "were not written"};
}
}  // namespace

// Members are built in declaration order, so names_ is filled before queueNames reads it.
OutputQueue::OutputQueue(Names names, Writer writer, Teller tell, std::size_t capacity)
    : names_(std::move(names)),
      queue_(queueNames(names_),
             {[writer = std::move(writer)](const std::string& text) {
                  // errno is read straight after the write, on the same thread, before another
                  // call can change it.
                  return writer(text) ? std::string() : std::string(std::strerror(errno));
              },
              {},
              {},
              {}},
             std::move(tell), {capacity}) {}

void tellUntold(const OutputQueue& queue) {
    std::string notice = queue.untoldNotice();
    if (!notice.empty()) std::cerr << notice << std::endl;
}
