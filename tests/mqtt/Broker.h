#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Child.h"
#include "TempDir.h"

// A real mosquitto broker on 127.0.0.1, on a port of its own, with the listener settings given
// (TLS files, a password file); it can be killed and started again on the same port.
class Broker {
public:
    explicit Broker(std::vector<std::string> listenerSettings = {});

    int port() const { return port_; }
    // mqtt://127.0.0.1:PORT/PREFIX, or mqtts://.
    std::string url(const std::string& prefix, bool tls = false) const;
    // A folder for the test's files next to the broker's.
    const std::filesystem::path& dir() const { return dir_.path(); }

    void kill();
    // Starts it again, on the same port; false when it did not come up.
    bool start();
    // The same with other listener settings from now on (another certificate, say).
    bool start(std::vector<std::string> listenerSettings);
    // Waits until the broker's log has a line with `text` in it.
    bool waitForLog(const std::string& text, std::chrono::milliseconds timeout);
    // What the broker has logged so far, since its last start.
    std::string log();

private:
    TempDir dir_;
    std::vector<std::string> settings_;
    int port_ = 0;
    std::unique_ptr<Child> process_;
};

// mosquitto_sub on the broker, printing "TOPIC PAYLOAD" lines; `extra` adds options such as
// -q 1, a CA file, or -F to print payloads in hex.
std::unique_ptr<Child> subscribe(const Broker& broker, const std::string& topic,
                                 std::vector<std::string> extra = {});

// The payloads of the lines of `out` that are messages on `topic`, in order.
std::vector<std::string> payloadsOn(const std::string& out, const std::string& topic);
