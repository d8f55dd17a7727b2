#pragma once

#include <chrono>
#include <string>

#include "os/UniqueFd.h"

// A TCP listener on 127.0.0.1 that takes connections and never says a word, as a broker that
// hangs or a firewall that swallows the answers would; or, on a port of the test's choosing,
// one that closes every connection at once.
class SilentBroker {
public:
    explicit SilentBroker(int port = 0);

    int port() const { return port_; }
    std::string url(const std::string& prefix, bool tls = false) const;

    // The next connection, taken within `timeout`; an empty descriptor when none came.
    UniqueFd take(std::chrono::milliseconds timeout);
    // Whether the connection's first bytes (a CONNECT, a TLS ClientHello) came within `timeout`.
    static bool heard(const UniqueFd& connection, std::chrono::milliseconds timeout);

private:
    UniqueFd listener_;
    int port_ = 0;
};
