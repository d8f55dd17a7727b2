/*
 * Queues messages without any locking; Publisher calls it under its own mutex.
 */
#include "mqtt/Outbox.h"

long Outbox::put(MqttMessage message) {
    long givenUp = 0;
    if (waiting_.size() >= capacity_) {
        waiting_.pop_front();
        givenUp = 1;
    }
    waiting_.push_back(std::move(message));
    return givenUp;
}

std::optional<MqttMessage> Outbox::take() {
    std::optional<MqttMessage> next;
    if (state_) {
        // Swapping empties state_; a moved-from optional would still hold a value and be sent
        // again.
        next.swap(state_);
    } else if (!waiting_.empty()) {
        next = std::move(waiting_.front());
        waiting_.pop_front();
    }
    return next;
}

long Outbox::clear() {
    long count = static_cast<long>(waiting_.size());
    waiting_.clear();
    return count;
}
