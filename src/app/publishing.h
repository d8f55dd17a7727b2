#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "app/commandLine.h"

class FrameFeed;
class Publisher;
class Receiver;
class StopSignal;

// Publishing the run to an MQTT broker (--mqtt), made ready before the head is opened, so that a
// broker that cannot be used ends the run at once.
class Publishing {
public:
    // Checks the options, reads the auth file, connects, and has the publisher told every frame
    // of the feed and each change of the receiver's link state. The wait for the broker's first
    // answer ends early at the stop. One line naming what failed, empty otherwise and without
    // --mqtt.
    std::string start(const Settings& settings, Receiver& receiver, FrameFeed& feed, const StopSignal& stop);
    // Whether the run needs the frame feed for it.
    static bool needsFeed(const Settings& settings) { return !settings.mqttUrl.empty(); }

    // Once the receiving thread has ended: says "offline" to the broker and disconnects; with
    // `summary`, the messages published and not delivered on standard error.
    void end(bool summary);

    // What became of the messages so far, for /metrics; nullopt until the broker is in use.
    // Any thread.
    struct Counts {
        long published = 0;
        long notDelivered = 0;
    };
    std::optional<Counts> counts() const;

private:
    // Shared so that this file compiles where the client library is missing.
    std::shared_ptr<Publisher> publisher_;
    // The publisher once started, for counts() on other threads; written once by start on the
    // main thread, and the publisher lives as long as this object.
    std::atomic<Publisher*> running_{nullptr};
};
