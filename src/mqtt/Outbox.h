#pragma once

#include <cstddef>
#include <deque>
#include <optional>

#include "mqtt/MqttClient.h"

// The messages that wait for the broker's client, bounded so that a broker that is away or
// slow costs a fixed amount of memory. The link's state waits apart: only its newest value
// matters, and it is never given up for measurements.
class Outbox {
public:
    explicit Outbox(std::size_t capacity) : capacity_(capacity) {}

    // Replaces a state that still waits.
    void putState(MqttMessage message) { state_ = std::move(message); }
    // A message to send. When the outbox is full the oldest one makes room for it; gives the
    // number of messages so given up, 0 or 1.
    long put(MqttMessage message);
    // The next message to send: the state first, then the others in the order they came.
    std::optional<MqttMessage> take();
    bool empty() const { return !state_ && waiting_.empty(); }
    // Gives up the messages waiting, the state aside; their number.
    long clear();

private:
    std::size_t capacity_;
    std::optional<MqttMessage> state_;
    std::deque<MqttMessage> waiting_;
};
