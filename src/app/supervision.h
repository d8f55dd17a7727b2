#pragma once

#include <memory>

class Receiver;
class ServiceNotifier;

// The viewer as a notify service of systemd: the manager is told when the head is open and
// configured, each state of the link, and, from the receiving side, that reception is alive.
// Outside a service, or built without libsystemd, nothing is told.
class Supervision {
public:
    // Before the device is opened: has `receiver` tell the manager of its link and its life.
    explicit Supervision(Receiver& receiver);
    ~Supervision();
    Supervision(const Supervision&) = delete;
    Supervision& operator=(const Supervision&) = delete;

    // Main thread, once the device is open and configured.
    void ready();
    // Main thread, once the stop has been requested.
    void stopping();

private:
    Receiver& receiver_;
    std::unique_ptr<ServiceNotifier> notifier_;
};
